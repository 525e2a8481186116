// SPDX-License-Identifier: MIT
// How the command line's names become the source and target file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "cli/file_names.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "util/path_name.h"
#include "util/temporary_name.h"

namespace {

struct NameCase {
    std::string Source;
    std::string Target;  // empty: not given
    std::string ExpectedSource;
    std::string ExpectedTarget;
};

constexpr NameRoles ModToKvl = {
    .SourceExtension = ".MOD", .TargetExtension = ".KVL", .SourcePrefix = "mod."};
constexpr NameRoles KvlToMod = {.SourceExtension = ".KVL", .TargetExtension = ".MOD"};

const std::vector<NameCase> CommonCases = {
    {"SONG", "", "SONG.MOD", "SONG.KVL"},
    {"SONG.NST", "", "SONG.NST", "SONG.KVL"},
    {"A.B.C", "", "A.B.C", "A.B.KVL"},
    {"SONG", "OUT", "SONG.MOD", "OUT.KVL"},
    {"SONG", "OUT.X", "SONG.MOD", "OUT.X"},
    {"song", "", "song.MOD", "song.KVL"},  // the rest keeps its case
    // Only the last path component counts.
    {"../music/song", "", "../music/song.MOD", "../music/song.KVL"},
    {"sub.d/SONG", "", "sub.d/SONG.MOD", "sub.d/SONG.KVL"},
    {"sub.d/SONG.X.Y", "", "sub.d/SONG.X.Y", "sub.d/SONG.X.KVL"},
    {"SONG", "out.d/NAME", "SONG.MOD", "out.d/NAME.KVL"},
    // Amiga names: mod.NAME is NAME, the prefix in any case, NAME of no "."; a TARGET as typed.
    {"mod.axelf", "", "mod.axelf", "axelf.KVL"},
    {"MOD.Popcorn", "", "MOD.Popcorn", "Popcorn.KVL"},
    {"music.d/mod.axelf", "", "music.d/mod.axelf", "music.d/axelf.KVL"},
    {"mod.axelf", "OUT", "mod.axelf", "OUT.KVL"},
    {"mod.a.b", "", "mod.a.b", "mod.a.KVL"},
    {"module.x", "", "module.x", "module.KVL"},
    {"xmod.axelf", "", "xmod.axelf", "xmod.KVL"},
    {"./-", "", "./-.MOD", "./-.KVL"},  // a file named "-"
};

// Names of streams the process holds: taken as typed, and without a TARGET the target is
// standard output, "-". "-" is standard input; the others are what a shell's process
// substitution gives, and the same descriptors by /proc's name (POSIX).
const std::vector<NameCase> StreamCases = {
    {"-", "", "-", "-"},
    {"-", "OUT", "-", "OUT.KVL"},
#ifndef _WIN32
    {"/dev/fd/63", "", "/dev/fd/63", "-"},
    {"/proc/self/fd/4", "out", "/proc/self/fd/4", "out.KVL"},
    {"/dev/fd/x", "", "/dev/fd/x.MOD", "/dev/fd/x.KVL"},
#endif
};

// Where "\" is an ordinary character of a file name (POSIX), a name holding it is one
// component: "..\SONG" has its "." already, and "v1.2\tune" is used as it is typed.
const std::vector<NameCase> BackslashIsACharacterCases = {
    {"..\\SONG", "", "..\\SONG", "..KVL"},
    {"v1.2\\tune", "", "v1.2\\tune", "v1.KVL"},
    {"SONG", "out.d\\NAME", "SONG.MOD", "out.d\\NAME"},
};

// Where "\" separates directories and a name may begin with a drive (Windows).
const std::vector<NameCase> BackslashSeparatesCases = {
    {"..\\SONG", "", "..\\SONG.MOD", "..\\SONG.KVL"},
    {"v1.2\\tune", "", "v1.2\\tune.MOD", "v1.2\\tune.KVL"},
    {"SONG", "out.d\\NAME", "SONG.MOD", "out.d\\NAME.KVL"},
    {"C:SONG", "", "C:SONG.MOD", "C:SONG.KVL"},
    {"C:.\\SONG", "D:OUT", "C:.\\SONG.MOD", "D:OUT.KVL"},
};

std::vector<NameCase> HostCases() {
#ifdef _WIN32
    const auto& host = BackslashSeparatesCases;
#else
    const auto& host = BackslashIsACharacterCases;
#endif
    std::vector<NameCase> cases = CommonCases;
    cases.insert(cases.end(), host.begin(), host.end());
    return cases;
}

const std::vector<NameCase> NameCases = HostCases();

TEST(DeriveNames, FollowsTheExtensionRulesOnTheLastPathComponent) {
    std::vector<NameCase> cases = NameCases;
    cases.insert(cases.end(), StreamCases.begin(), StreamCases.end());
    for (const auto& c : cases) {
        const FileNames names = DeriveNames(c.Source, c.Target, ModToKvl);
        EXPECT_EQ(names.Source, c.ExpectedSource) << c.Source << " " << c.Target;
        EXPECT_EQ(names.Target, c.ExpectedTarget) << c.Source << " " << c.Target;
    }
}

// The way back has no prefix of its own: a KVL module named mod.NAME keeps its name's rule.
TEST(DeriveNames, OnlyTheSourceFormatsOwnPrefixNamesByWhatFollowsIt) {
    EXPECT_EQ(ConvertedName("mod.", ModToKvl), "mod.KVL");  // no NAME after it
    EXPECT_EQ(DeriveNames("mod.axelf", "", KvlToMod).Target, "mod.MOD");
    EXPECT_EQ(DeriveNames("axelf.KVL", "", KvlToMod).Target, "axelf.MOD");
}

// The other free names of a file, a wildcard's characters, a quoted folder's closing quote on
// the command line of Windows, and the temporary file of another run: each rule on its own.
TEST(PathName, FreeNamesWildcardsClosingQuotesAndTemporaryNames) {
    EXPECT_EQ(NumberedName("song.MOD", 2), "song (2).MOD");
    EXPECT_EQ(NumberedName("out.d/a.b.MOD", 13), "out.d/a.b (13).MOD");
    EXPECT_EQ(NumberedName("out.d/song", 3), "out.d/song (3)");

    const std::vector<std::tuple<std::string, std::string, bool>> matches = {
        {"*.mod", "song.mod", true},
        {"*.mod", "song.MOD", false},     // folded by the caller where case does not count
        {"?.mod", "\xC3\xBC.mod", true},  // one character of two bytes
        {"??.mod", "\xC3\xBC.mod", false},
        {"\xC3\xBC*",
         "\xC3\xBC"
         "ber.mod",
         true},
        {"*\xE6\x9B\xB2?", "a\xE6\x9B\xB2\xF0\x9D\x84\x9E", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*", "", true},
        {"?", "", false},
    };
    for (const auto& [pattern, name, matched] : matches) {
        EXPECT_EQ(MatchesWildcard(pattern, name), matched) << pattern << " " << name;
    }

    EXPECT_EQ(WithClosingQuoteAsSeparator("C:\\My Out\""), "C:\\My Out\\");
    EXPECT_EQ(WithClosingQuoteAsSeparator("My Out"), "My Out");
    EXPECT_EQ(WithClosingQuoteAsSeparator(""), "");

    EXPECT_TRUE(IsTemporaryName(".veldran-a1b2c3"));
    for (const char* other :
         {".veldran-a1b2c", ".veldran-A1B2C3", ".veldran-a1b2c3d", "veldran-a1b2c3"}) {
        EXPECT_FALSE(IsTemporaryName(other)) << other;
    }
}

TEST(DeriveNames, TakesNamesOfAnyLength) {
    const std::string base(400, 'n');
    const FileNames names = DeriveNames(base, "", ModToKvl);
    EXPECT_EQ(names.Source, base + ".MOD");
    EXPECT_EQ(names.Target, base + ".KVL");
}

}  // namespace

namespace {

// The same rules, seen from outside: the run opens the source and writes the target under the
// derived names.
TEST(DeriveNames, TheRunUsesTheDerivedNames) {
    for (const auto& c : NameCases) {
        TempDir dir;
        const auto work = dir / "work";
        std::filesystem::create_directories(work / "sub.d");
        std::filesystem::create_directories(work / "out.d");
        std::filesystem::create_directories(work / "music.d");
        std::filesystem::create_directories(dir / "music");
        // For "v1.2\\tune" where "\\" separates directories.
        std::filesystem::create_directories(work / "v1.2");
        // A drive of its own ("D:OUT") is one the machine that runs the tests may not have.
        if (c.ExpectedTarget.starts_with("D:")) {
            continue;
        }
        WriteFile(work / c.ExpectedSource, ModBuilder(4).Build());

        std::vector<std::string> arguments = {c.Source};
        if (!c.Target.empty()) {
            arguments.push_back(c.Target);
        }
        const RunOutput run = RunIn(work, arguments);
        EXPECT_EQ(run.Code, ConverterExit::Converted) << c.Source << " " << c.Target << "\n"
                                                      << run.Console;
        // The KVL module is under the derived name and nowhere else.
        const std::optional<Bytes> target = ReadFile(work / PathFromUtf8(c.ExpectedTarget));
        ASSERT_TRUE(target.has_value()) << c.ExpectedTarget;
        EXPECT_EQ(Bytes(target->begin(), target->begin() + 2), (Bytes{'K', 'V'}));
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path)) {
            files += entry.is_regular_file() ? 1 : 0;
        }
        EXPECT_EQ(files, c.ExpectedSource == c.ExpectedTarget ? 1u : 2u) << c.ExpectedTarget;
    }
}

}  // namespace
