// SPDX-License-Identifier: MIT
// How the command line's names become the source and target file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/file_names.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"

namespace {

struct NameCase {
    std::string Source;
    std::string Target;  // empty: not given
    std::string ExpectedSource;
    std::string ExpectedTarget;
};

constexpr NameRoles ModToKvl = {.SourceExtension = ".MOD", .TargetExtension = ".KVL"};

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
    for (const auto& c : NameCases) {
        const FileNames names = DeriveNames(c.Source, c.Target, ModToKvl);
        EXPECT_EQ(names.Source, c.ExpectedSource) << c.Source << " " << c.Target;
        EXPECT_EQ(names.Target, c.ExpectedTarget) << c.Source << " " << c.Target;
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
