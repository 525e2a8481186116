// SPDX-License-Identifier: MIT
#include "cli/file_names.h"

#include "util/host_rules.h"
#include "util/temporary_name.h"

namespace {

// Nothing is inserted between name and extension, so the extension must bring its own dot. A name
// that already has an extension, even one of another format, is left as it is.
std::string WithExtensionIfNone(std::string_view name, std::string_view extension) {
    std::string result(name);
    if (LastDotInComponent(name) == 0) {
        result += extension;
    }
    return result;
}

// These two kinds are what lets NamesForRun keep a target as typed; a name of another kind goes on
// to the folder test and the extension rule.
bool NamesADevice(const std::string& name) {
    const NameKind kind = LookAtTargetName(name).Kind;
    return kind == NameKind::Stream || kind == NameKind::Terminal;
}

// `folder` and a last component in it, with a separator between where `folder` has none of its
// own at its end; `folder` itself where the component is empty.
std::string InFolder(const std::string& folder, std::string_view component) {
    std::string name = folder;
    // A separator goes only between two parts that both hold something: out and song.KVL get one,
    // out/ gets no second one, and an empty folder leaves a relative name relative instead of
    // turning it into one at the root.
    if (!component.empty() && !folder.empty() && !NamesAFolderByItsForm(folder)) {
        name += HostSeparator;
    }
    name += component;
    return name;
}

std::string_view LastComponent(std::string_view name) {
    return name.substr(LastComponentStart(name));
}

// The files of `folder` (`relative` under the folder the run was given), and with `recursive`
// those of its folders, into `files`.
void ListFiles(const std::string& folder, const std::string& relative, const std::string& target,
               bool recursive, const NameRoles& roles, SourceFiles& files) {
    const FolderListing listing = ListFolder(folder);
    if (listing.Error != 0 && listing.Entries.empty()) {
        files.Unlisted.push_back({.Folder = folder, .Error = listing.Error});
        return;
    }
    // Folders are held back until the loop is done, so that a folder's own files come before those
    // of the folders in it.
    std::vector<std::string> folders;
    for (const FolderEntry& entry : listing.Entries) {
        // Hidden files, as the system's own commands pass them over; and the temporary file of
        // another run, not yet a module.
        if (entry.Hidden || IsTemporaryName(entry.Name)) {
            continue;
        }
        if (entry.Kind == EntryKind::Folder) {
            folders.push_back(entry.Name);
            continue;
        }
        // What is neither a folder nor a file is passed over without a word.
        if (entry.Kind != EntryKind::File) {
            continue;
        }
        // The name as it is in the folder, without an extension added.
        const std::string source = InFolder(folder, entry.Name);
        FileNames names;
        names.Source = source;
        names.Target = ConvertedName(source, roles);
        names.TargetMadeUp = true;
        // For the target out, the relative path sub and the entry song.MOD, `into` becomes out/sub
        // and the target out/sub/song.KVL. At the top of the tree `relative` is empty and `into`
        // is the target folder itself. Without a target, the converted name beside the source
        // stands.
        if (!target.empty()) {
            const std::string into = InFolder(target, relative);
            names.Target = InFolder(into, LastComponent(ConvertedName(entry.Name, roles)));
            // The folders are only noted here, not made. MakeMirrorFolders makes them from these
            // two fields, and does nothing for a file whose root is empty.
            names.MirrorRoot = target;
            names.MirrorPath = relative;
        }
        names.Listed = true;
        files.Files.push_back(std::move(names));
    }
    if (!recursive) {
        return;
    }
    // The path to read and the path below the starting folder grow together, while `target` stays
    // the same root at each depth; that is what mirrors the tree.
    for (const std::string& name : folders) {
        ListFiles(InFolder(folder, name), relative.empty() ? name : InFolder(relative, name),
                  target, recursive, roles, files);
    }
}

}  // namespace

FileNames DeriveNames(std::string_view source, std::string_view target, const NameRoles& roles) {
    FileNames names;
    // A stream has no name to make a target's of: without a TARGET, standard output.
    if (NamesAHeldStream(source)) {
        names.Source = source;
        // TargetMadeUp stays false on this path, so standard output is not counted as a file name
        // the program invented.
        names.Target = target.empty() ? std::string(StandardStreamName)
                                      : WithExtensionIfNone(target, roles.TargetExtension);
        return names;
    }
    names.Source = WithExtensionIfNone(source, roles.SourceExtension);
    if (target.empty()) {
        // Made from the completed source name, not the typed one: song first becomes song.MOD, and
        // that gives song.KVL.
        names.Target = ConvertedName(names.Source, roles);
        names.TargetMadeUp = true;
    } else {
        names.Target = WithExtensionIfNone(target, roles.TargetExtension);
    }
    return names;
}

std::string AsTheHostTakesIt(std::string_view name) {
    std::string taken(name);
    // The quote is turned into a separator before the trimming, which must see the end the name
    // really has.
    if (HostTakesClosingQuoteAsSeparator) {
        taken = WithClosingQuoteAsSeparator(taken);
    }
    return HostDropsTrailingDots ? WithoutTrailingDotsAndSpaces(taken) : taken;
}

bool NamesAFolder(const std::string& name) {
    return NamesAFolderByItsForm(name) || IsFolder(name);
}

FileNames NamesForRun(std::string_view source, std::string_view target, const NameRoles& roles) {
    const std::string source_name = AsTheHostTakesIt(source);
    const std::string target_name = target.empty() ? std::string() : AsTheHostTakesIt(target);
    // The test is on the name as the host takes it, so a target that comes out empty counts as not
    // given.
    if (target_name.empty()) {
        return DeriveNames(source_name, "", roles);
    }
    // Devices are sorted out before the folder test and the extension rule, since neither applies
    // to them.
    if (NamesADevice(target_name)) {
        FileNames names = DeriveNames(source_name, target_name, roles);
        // DeriveNames settles the source's name, but it may also have added an extension to the
        // target, making NUL into NUL.KVL; the device's own name is put back over it.
        names.Target = target_name;
        return names;
    }
    if (NamesAFolder(target_name)) {
        // Deriving without a target leaves TargetMadeUp true, which is right here: the user typed
        // the folder, not the file's name. Only the last component is kept, so in/song.MOD with
        // the target out gives out/song.KVL.
        FileNames names = DeriveNames(source_name, "", roles);
        names.Target = InFolder(target_name, LastComponent(names.Target));
        return names;
    }
    return DeriveNames(source_name, target_name, roles);
}

std::vector<std::string> FilesMatching(const std::string& pattern) {
    // The cut falls where the last component starts, so `folder` keeps its closing separator and
    // can be put straight before an entry's name below. For a bare pattern it is empty.
    const std::size_t leaf = LastComponentStart(pattern);
    const std::string folder = pattern.substr(0, leaf);
    const std::string wanted = FoldedCase(std::string_view(pattern).substr(leaf));
    std::vector<std::string> files;
    for (const FolderEntry& entry : ListFolder(folder).Entries) {
        if (entry.Kind == EntryKind::File && !entry.Hidden &&
            MatchesWildcard(wanted, FoldedCase(entry.Name))) {
            files.push_back(folder + entry.Name);
        }
    }
    return files;
}

SourceKind KindOfSource(const std::string& source) {
    // Tested first, so that a stream's name is never taken for a pattern or looked up as a folder.
    if (NamesAHeldStream(source)) {
        return SourceKind::File;
    }
    if (HostExpandsWildcards && HasWildcard(source)) {
        return SourceKind::Wildcard;
    }
    // Whatever is not a folder is a file here, a name that does not exist included; this step does
    // not report it.
    return IsFolder(source) ? SourceKind::Folder : SourceKind::File;
}

RunPlan PlanRun(std::span<const std::string_view> names, bool dropped) {
    RunPlan plan;
    for (const std::string_view name : names) {
        plan.Sources.push_back(AsTheHostTakesIt(name));
    }
    if (plan.Sources.empty()) {
        return plan;
    }
    // Two dropped names are two sources, not a source and its target, so this must come before the
    // count is looked at. Target stays empty, which puts each result beside its source.
    if (dropped) {
        plan.Form = RunForm::Several;
        return plan;
    }
    if (names.size() <= 2) {
        // One means one source as typed; where that is a wildcard or a folder, FilesOfSource can
        // still make many files of it.
        plan.Form = RunForm::One;
        if (names.size() == 2) {
            plan.Target = plan.Sources.back();
            plan.Sources.pop_back();
        }
        // A stream has no name to take into a folder.
        const std::string& source = plan.Sources.front();
        if (NamesAHeldStream(source) && !plan.Target.empty() && !NamesAHeldStream(plan.Target) &&
            NamesAFolder(plan.Target)) {
            plan.Form = RunForm::StreamIntoFolder;
            // The last name is kept as typed, before the host's rules changed it, so that a
            // message can show the user their own words.
            plan.Typed = names.back();
            return plan;
        }
        // A wildcard's files or a folder's go beside each, or into a folder: any other target
        // would take each conversion in turn.
        const SourceKind kind = KindOfSource(source);
        if (kind != SourceKind::File && !plan.Target.empty() && !NamesAFolder(plan.Target)) {
            plan.Form = RunForm::TargetNotAFolder;
            plan.Typed = names.back();
            plan.Wildcard = kind == SourceKind::Wildcard;
        }
        return plan;
    }
    // From three names on, the last is the folder: a, b and out give the sources a and b.
    plan.Target = plan.Sources.back();
    plan.Sources.pop_back();
    plan.Form = NamesAFolder(plan.Target) ? RunForm::Several : RunForm::TargetNotAFolder;
    plan.Typed = names.back();
    for (const std::string& source : plan.Sources) {
        // One stream among the sources changes the form of the whole run. A last name that is no
        // folder has been found before this and keeps its own form.
        if (plan.Form == RunForm::Several && NamesAHeldStream(source)) {
            plan.Form = RunForm::StreamIntoFolder;
        }
    }
    return plan;
}

SourceFiles FilesOfSource(const std::string& source, SourceKind kind, const std::string& folder,
                          bool recursive, const NameRoles& roles) {
    SourceFiles files;
    switch (kind) {
        case SourceKind::File:
            files.Files.push_back(NamesForRun(source, folder, roles));
            break;
        case SourceKind::Wildcard:
            // The extension is added before matching, so song* looks for song*.MOD and not for
            // every file that begins with song. A pattern without a match gives an empty list,
            // with nothing in Unlisted.
            for (const std::string& name :
                 FilesMatching(WithExtensionIfNone(source, roles.SourceExtension))) {
                files.Files.push_back(NamesForRun(name, folder, roles));
            }
            break;
        case SourceKind::Folder:
            ListFiles(source, "", folder, recursive, roles, files);
            break;
    }
    return files;
}

SystemError MakeMirrorFolders(const FileNames& names) {
    std::string folder = names.MirrorRoot;
    if (folder.empty()) {
        return 0;
    }
    // The root comes first, because a folder can only be made inside one that exists.
    if (const SystemError error = MakeFolder(folder); error != 0) {
        return error;
    }
    std::string_view rest = names.MirrorPath;
    // Takes one component a turn: for the root out and the path sub/deeper it makes out/sub, then
    // out/sub/deeper. The first failure ends the walk, and folders made before it stay.
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of(DirectorySeparators);
        folder = InFolder(folder, rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (const SystemError error = MakeFolder(folder); error != 0) {
            return error;
        }
    }
    return 0;
}
