// SPDX-License-Identifier: MIT
// The source and target file names a command line stands for, by the same rules for both
// programs with the extensions of their own direction: the one conversion of a source and its
// TARGET, or several, each source into the folder named last (or, dropped on the program, beside
// itself), a wildcard's files and a folder's modules each in turn.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_io.h"
#include "util/path_name.h"

struct FileNames {
    std::string Source;
    std::string Target;
    // Whether the program made the target's name up itself (no TARGET was given, or a folder),
    // rather than the user typing it: a name the user never typed must not replace a file that
    // is not the program's own doing (kvl2mod).
    bool TargetMadeUp = false;
    // Whether the target may be the source file itself, replaced by its conversion: only where
    // the user typed it as the TARGET of a source named alone. A file the program found itself
    // (in a folder, by a wildcard), one of several, or one whose converted name is its own is
    // never replaced by its conversion.
    bool SourceMayBeReplaced = false;
    // Where a folder's files go into a folder TARGET: that folder ("" for none) and the folders
    // of the tree under it ("sub/deeper"), each made where it is not there yet.
    std::string MirrorRoot;
    std::string MirrorPath;
    // Listed from a folder: converted only when its content is a module of the source's format.
    bool Listed = false;
};

// Pure. The source name gets the source extension when its last path component has no "."; the
// target name is the one given (with the target extension when its last component has no "."),
// or, when none is given or it is empty, the source's converted name (ConvertedName: the
// extension replaced, "mod.NAME" giving NAME). Which characters end a directory part is the
// host's rule (util/path_name.h). A source that names a stream the process holds ("-",
// /dev/fd/63: NamesAHeldStream) is taken as typed, and has no name to make a target's of: without
// a TARGET its target is standard output, "-".
FileNames DeriveNames(std::string_view source, std::string_view target, const NameRoles& roles);

// A name as the system will take it: on Windows without the dots and spaces at the end of its
// last component ("song.mod." is song.mod), and with a '"' at its end taken for the "\" that the
// command line made it ("C:\My Out\").
std::string AsTheHostTakesIt(std::string_view name);

// The names of one conversion, by DeriveNames and what the names stand for on the disk:
// - a TARGET that names an existing device, FIFO or stream (/dev/null, /dev/stdout, NUL), or a
//   name that always stands for a device (CON), is used as typed: a device's name takes no
//   extension;
// - a TARGET that names an existing folder, or says it is one by its form (it ends in a
//   separator; on Windows also a drive alone, "S:"), means a file in that folder under the
//   source's converted name: out/ and song.mod give out/song.KVL.
// Both names are taken as the host takes them (AsTheHostTakesIt).
FileNames NamesForRun(std::string_view source, std::string_view target, const NameRoles& roles);

// A folder by its form (out/, S:) or by what the name holds.
bool NamesAFolder(const std::string& name);

// What the names of a command line ask for.
enum class RunForm : std::uint8_t {
    One,      // one SOURCE, with a TARGET or without
    Several,  // each source into Folder, or beside itself where Folder is empty (a drop)
    NoSource,
    // Several sources (three names or more), or a source that stands for several files (a
    // wildcard, a folder), with a last name that is no folder to write them into.
    TargetNotAFolder,
    // A SOURCE that is a stream, which has no name to take in a folder: Typed names the folder.
    StreamIntoFolder,
};

struct RunPlan {
    RunForm Form = RunForm::NoSource;
    std::vector<std::string> Sources;  // as the host takes them
    std::string Target;                // One: the TARGET, or none; Several: the folder, or none
    std::string Typed;      // TargetNotAFolder, StreamIntoFolder: the last name, as typed
    bool Wildcard = false;  // TargetNotAFolder: the source was a wildcard
};

// The run the names ask for. One or two names are one SOURCE and its TARGET; three or more, the
// sources and the folder they go into. `dropped`: the names are files and folders dropped on the
// program, each a source converted beside itself, whatever their number.
RunPlan PlanRun(std::span<const std::string_view> names, bool dropped);

// Every file whose last component matches the pattern's last component ("*" any characters,
// "?" any one), in the folder the rest of the pattern names, in name order, as the system's own
// commands take them: not a folder, and not a hidden or system file. Where case does not count,
// it does not count for any letter.
std::vector<std::string> FilesMatching(const std::string& pattern);

// What one source of a run stands for: a file, the files a wildcard matches (where the program
// expands them itself: Windows, whose command line does not), or a folder's files.
enum class SourceKind : std::uint8_t {
    File,
    Wildcard,
    Folder,
};

SourceKind KindOfSource(const std::string& source);

// The files a source stands for, each with its target: for a wildcard every file that matches
// it (with the source extension added first where the pattern has no "."), in name order, as if
// named alone; for a folder every file in it in name order, Listed, and with `recursive` then
// each of its folders in turn (links to folders are not gone into), the tree mirrored under a
// folder target. `folder` is the folder the targets go into, or none: beside each source.
struct UnlistedFolder {
    std::string Folder;
    SystemError Error = 0;
};

struct SourceFiles {
    std::vector<FileNames> Files;
    std::vector<UnlistedFolder> Unlisted;  // folders of the tree that could not be listed
};

SourceFiles FilesOfSource(const std::string& source, SourceKind kind, const std::string& folder,
                          bool recursive, const NameRoles& roles);

// Makes the folder a folder's files go into, and the folders of its tree on the way to the
// target, where they are not there yet.
[[nodiscard]] SystemError MakeMirrorFolders(const FileNames& names);
