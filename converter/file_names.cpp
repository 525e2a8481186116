#include "converter/file_names.h"

#include "util/text_field.h"

namespace {

constexpr std::string_view SourceExtension = ".MOD";
constexpr std::string_view TargetExtension = ".KVL";
constexpr std::string_view DirectorySeparators = "/\\";

// Where the last path component starts.
std::size_t LastComponentStart(std::string_view name) {
    const auto separator = name.find_last_of(DirectorySeparators);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// 1-based position of the last "." in the last path component, relative to the whole name;
// 0 when that component has none.
std::size_t LastDotInComponent(std::string_view name) {
    const std::size_t start = LastComponentStart(name);
    const std::size_t dot = LastPosition(name.substr(start), '.');
    return dot == 0 ? 0 : start + dot;
}

std::string WithExtensionIfNone(std::string_view name, std::string_view extension) {
    std::string result(name);
    if (LastDotInComponent(name) == 0) {
        result += extension;
    }
    return result;
}

}  // namespace

FileNames DeriveNames(std::string_view source, std::string_view target) {
    FileNames names;
    names.Source = WithExtensionIfNone(source, SourceExtension);
    if (target.empty()) {
        const std::size_t dot = LastDotInComponent(names.Source);
        names.Target = names.Source.substr(0, dot - 1);
        names.Target += TargetExtension;
    } else {
        names.Target = WithExtensionIfNone(target, TargetExtension);
    }
    return names;
}
