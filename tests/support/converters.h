// SPDX-License-Identifier: MIT
// The two converters as the tests of their targets run them alike: veldran (MOD to KVL, its
// messages on standard output after the banner) and kvl2mod (KVL to MOD, each complaint one line
// on standard error). What both do with a target is the same code; each program's run must still
// reach it, so each case runs over both.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

struct Converter {
    std::string_view Name;  // for the names of the tests
    std::string_view SourceExtension;
    std::string_view TargetExtension;
    // Pages of a small file system that hold a source and an old target but not the new one.
    std::size_t FullDiskPages;
    // Whether a target whose name the program made up replaces a file of that name.
    bool MadeUpTargetReplaces;
    // A small source: a module with one sample of some thousand bytes.
    Bytes (*Source)();
    // A large one, whose target takes a while to write: 31 samples of 131,070 bytes.
    Bytes (*LargeSource)();
    // The file that program starts.
    const std::string& Program() const;
};

extern const Converter Veldran;
extern const Converter Kvl2Mod;
extern const Converter Converters[2];

// For gtest's names of the parameterised cases.
std::ostream& operator<<(std::ostream& out, const Converter& converter);
std::string ConverterName(const testing::TestParamInfo<Converter>& info);

// What a run said and how it ended, alike for both programs.
struct ConverterRun {
    int Code = 0;
    std::vector<std::string> Complaints;  // veldran: its lines after the banner; kvl2mod: stderr
    std::string Output;                   // standard output, as it was
};

// The converter in this process, from inside `directory`, started as `launch` says.
ConverterRun RunConverterIn(const Converter& converter, const std::filesystem::path& directory,
                            const std::vector<std::string>& arguments,
                            Launch launch = Launch::Command);

// The converter as a shell starts it; `start.Program` is the converter's.
ConverterRun RunConverterProgram(const Converter& converter, ProgramStart start);

// What the converter makes of Source(), as its target's bytes.
Bytes ConvertedSource(const Converter& converter);

// The one line that says a target was not written: "Cannot write NAME: REASON" or
// "kvl2mod: cannot write NAME: REASON".
std::string CannotWriteLine(const Converter& converter, const std::string& target,
                            const std::string& reason);

// The name of a file with the converter's extension: "SONG" and SourceName give "SONG.MOD".
std::string SourceName(const Converter& converter, const std::string& base);
std::string TargetName(const Converter& converter, const std::string& base);
