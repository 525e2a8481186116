#include "cli/file_names.h"

#include "util/file_io.h"
#include "util/path_name.h"

namespace {

std::string WithExtensionIfNone(std::string_view name, std::string_view extension) {
    std::string result(name);
    if (LastDotInComponent(name) == 0) {
        result += extension;
    }
    return result;
}

}  // namespace

FileNames DeriveNames(std::string_view source, std::string_view target, const NameRoles& roles) {
    FileNames names;
    names.Source = WithExtensionIfNone(source, roles.SourceExtension);
    if (target.empty()) {
        const std::size_t dot = LastDotInComponent(names.Source);
        names.Target = names.Source.substr(0, dot - 1);
        names.Target += roles.TargetExtension;
    } else {
        names.Target = WithExtensionIfNone(target, roles.TargetExtension);
    }
    return names;
}

FileNames NamesForRun(std::string_view source, std::string_view target, const NameRoles& roles) {
    FileNames names = DeriveNames(source, target, roles);
    if (!target.empty() && LookAtName(std::string(target)).Kind == NameKind::Device) {
        names.Target = target;
    }
    return names;
}
