// SPDX-License-Identifier: MIT
// The source and target file names a command line stands for, by the same rules for both
// programs with the extensions of their own direction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FileNames {
    std::string Source;
    std::string Target;
    // Whether the program made the target's name up itself (no TARGET was given, or a folder),
    // rather than the user typing it: a name the user never typed must not replace a file that
    // is not the program's own doing (kvl2mod).
    bool TargetMadeUp = false;
};

// Which extension each name gets: ".MOD" and ".KVL" for veldran, the other way for kvl2mod.
struct NameRoles {
    std::string_view SourceExtension;
    std::string_view TargetExtension;
};

// Pure. The source name gets the source extension when its last path component has no "."; the
// target name is the one given (with the target extension when its last component has no "."),
// or, when none is given or it is empty, the source name with everything from the last "." of
// its last component on replaced by the target extension. Which characters end a directory part
// is the host's rule (util/path_name.h).
FileNames DeriveNames(std::string_view source, std::string_view target, const NameRoles& roles);

// The names of a run, by DeriveNames and what the names stand for on the disk:
// - on Windows, a name's last component first loses the dots and spaces at its end, as Windows
//   drops them ("song.mod." is song.mod);
// - a TARGET that names an existing device, FIFO or stream (/dev/null, /dev/stdout, NUL), or a
//   name that always stands for a device (CON), is used as typed: a device's name takes no
//   extension;
// - a TARGET that names an existing folder, or says it is one by its form (it ends in a
//   separator; on Windows also a drive alone, "S:"), means a file in that folder under the
//   source's last component with the target extension: out/ and song.mod give out/song.KVL.
FileNames NamesForRun(std::string_view source, std::string_view target, const NameRoles& roles);

// The conversions a command line asks for: the one source named, with its target; or, where the
// program expands wildcards itself (Windows, whose command line does not), for a SOURCE whose
// last component holds "*" or "?", every file that matches it in name order (with the source
// extension added first where the pattern has no "."), each as if it had been named alone, into
// one folder, since any other target would take each conversion in turn.
enum class RunSources : std::uint8_t {
    One,
    EachMatch,
    NoMatch,           // a wildcard that matches no file
    TargetNotAFolder,  // a wildcard with a TARGET that is no folder
};

struct RunNames {
    RunSources Sources = RunSources::One;
    std::vector<FileNames> Names;  // for One and EachMatch
};

RunNames NamesOfRun(std::string_view source, std::string_view target, const NameRoles& roles);
