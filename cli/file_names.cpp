// SPDX-License-Identifier: MIT
#include "cli/file_names.h"

#include "host/file_io.h"
#include "util/host_rules.h"
#include "util/path_name.h"

namespace {

std::string WithExtensionIfNone(std::string_view name, std::string_view extension) {
    std::string result(name);
    if (LastDotInComponent(name) == 0) {
        result += extension;
    }
    return result;
}

// A name as the system will take it.
std::string AsTheHostTakesIt(std::string_view name) {
    return HostDropsTrailingDots ? WithoutTrailingDotsAndSpaces(name) : std::string(name);
}

bool NamesADevice(const std::string& name) {
    const NameKind kind = LookAtTargetName(name).Kind;
    return kind == NameKind::Stream || kind == NameKind::Terminal;
}

// A folder by its form (out/, S:) or by what the name holds.
bool NamesAFolder(const std::string& name) {
    return NamesAFolderByItsForm(name) || IsFolder(name);
}

// `folder` and a last component in it, with a separator between where `folder` has none of its
// own at its end.
std::string InFolder(const std::string& folder, std::string_view component) {
    std::string name = folder;
    if (!NamesAFolderByItsForm(folder)) {
        name += HostSeparator;
    }
    name += component;
    return name;
}

// What SOURCE stands for: the files a wildcard matches, where the program expands them, or the
// one name, as typed.
struct SourceList {
    bool Wildcard = false;
    std::vector<std::string> Names;
};

SourceList SourcesFor(std::string_view source, const NameRoles& roles) {
    if (!HostExpandsWildcards || !HasWildcard(source)) {
        return {.Names = {std::string(source)}};
    }
    const std::string pattern =
        WithExtensionIfNone(AsTheHostTakesIt(source), roles.SourceExtension);
    return {.Wildcard = true, .Names = FilesMatching(pattern)};
}

}  // namespace

FileNames DeriveNames(std::string_view source, std::string_view target, const NameRoles& roles) {
    FileNames names;
    names.Source = WithExtensionIfNone(source, roles.SourceExtension);
    if (target.empty()) {
        const std::size_t dot = LastDotInComponent(names.Source);
        names.Target = names.Source.substr(0, dot - 1);
        names.Target += roles.TargetExtension;
        names.TargetMadeUp = true;
    } else {
        names.Target = WithExtensionIfNone(target, roles.TargetExtension);
    }
    return names;
}

FileNames NamesForRun(std::string_view source, std::string_view target, const NameRoles& roles) {
    const std::string source_name = AsTheHostTakesIt(source);
    const std::string target_name = target.empty() ? std::string() : AsTheHostTakesIt(target);
    if (target_name.empty()) {
        return DeriveNames(source_name, "", roles);
    }
    if (NamesADevice(target_name)) {
        FileNames names = DeriveNames(source_name, target_name, roles);
        names.Target = target_name;
        return names;
    }
    if (NamesAFolder(target_name)) {
        FileNames names = DeriveNames(source_name, "", roles);
        names.Target = InFolder(
            target_name, std::string_view(names.Target).substr(LastComponentStart(names.Target)));
        return names;
    }
    return DeriveNames(source_name, target_name, roles);
}

RunNames NamesOfRun(std::string_view source, std::string_view target, const NameRoles& roles) {
    RunNames run;
    const SourceList sources = SourcesFor(source, roles);
    if (!sources.Wildcard) {
        run.Names.push_back(NamesForRun(source, target, roles));
        return run;
    }
    if (sources.Names.empty()) {
        run.Sources = RunSources::NoMatch;
        return run;
    }
    if (!target.empty() && !NamesAFolder(std::string(target))) {
        run.Sources = RunSources::TargetNotAFolder;
        return run;
    }
    run.Sources = RunSources::EachMatch;
    for (const std::string& name : sources.Names) {
        run.Names.push_back(NamesForRun(name, target, roles));
    }
    return run;
}
