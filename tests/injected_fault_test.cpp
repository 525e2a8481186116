// SPDX-License-Identifier: MIT
// Real runs of the three programs, linked dynamically so that tests/support/fault_shim.cpp can be
// preloaded into them, where the system fails as it seldom does: memory refused at each of a
// run's allocations in turn, a folder that cannot be synced after the rename, an ACL that cannot
// be set on the new file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/converters.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string Shim = FAULT_SHIM_PATH;
const std::string VeldranDynamic = VELDRAN_DYNAMIC_PATH;
const std::string Kvl2ModDynamic = KVL2MOD_DYNAMIC_PATH;
const std::string KvlDumpDynamic = KVLDUMP_DYNAMIC_PATH;

// The dynamically linked build of a converter.
const std::string& DynamicProgram(const Converter& converter) {
    return converter.Name == Veldran.Name ? VeldranDynamic : Kvl2ModDynamic;
}

// A run of `program` with the shim preloaded and `faults` in its environment.
ProgramOutput RunWithFaults(const std::string& program, const fs::path& directory,
                            const Lines& arguments, Lines faults) {
    faults.push_back("LD_PRELOAD=" + Shim);
    return RunProgram({.Program = program,
                       .Directory = directory,
                       .Arguments = arguments,
                       .Environment = faults});
}

constexpr std::string_view NotEnoughMemoryLine = "Not enough memory.\n";

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

bool LeftATemporary(const fs::path& directory) {
    const Lines files = FilesIn(directory);
    return std::any_of(files.begin(), files.end(),
                       [](const std::string& name) { return name.starts_with(".veldran-"); });
}

// A run to starve: the program, its command line, the files it needs, and the code a run with
// all the memory it wants ends with.
struct StarvedRun {
    std::string Label;
    const std::string* Program;
    Lines Arguments;
    int Code;
    bool SaysOnStandardOutput;  // veldran says everything there; the others complain on stderr
    // The target is standard output: it holds part of the module at most, and no word after it
    // (memory that runs out before the run knows where its target is is said there alone).
    bool WritesToStandardOutput = false;
};

std::ostream& operator<<(std::ostream& out, const StarvedRun& run) {
    return out << run.Label;
}

class EveryAllocation : public testing::TestWithParam<StarvedRun> {};

INSTANTIATE_TEST_SUITE_P(
    OfEachProgram, EveryAllocation,
    testing::Values(
        StarvedRun{"veldran_converts", &VeldranDynamic, {"-v", "SONG.MOD", "OUT.KVL"}, 0, true},
        StarvedRun{"veldran_helps", &VeldranDynamic, {"--help"}, 0, true},
        StarvedRun{"veldran_is_misused", &VeldranDynamic, {"a", "b", "c"}, 1, true},
        StarvedRun{"veldran_writes_to_standard_output",
                   &VeldranDynamic,
                   {"-v", "SONG.MOD", "-"},
                   0,
                   true,
                   true},
        StarvedRun{"kvl2mod_converts", &Kvl2ModDynamic, {"-v", "SONG.KVL", "OUT.MOD"}, 0, false},
        StarvedRun{"kvl2mod_helps", &Kvl2ModDynamic, {"--help"}, 0, false},
        StarvedRun{"kvldump_lists", &KvlDumpDynamic, {"SONG.KVL"}, 0, false},
        StarvedRun{"kvldump_helps", &KvlDumpDynamic, {"--help"}, 0, false}),
    [](const testing::TestParamInfo<StarvedRun>& info) { return info.param.Label; });

// Every allocation of a run made to fail in turn, and with it every later one, or it alone: each
// run ends with exit 6 and says that memory ran out, never with an abort, and leaves no
// temporary file behind.
TEST_P(EveryAllocation, ThatFailsEndsInExitSixAndNotEnoughMemory) {
    const StarvedRun& starved = GetParam();
    TempDir dir;
    WriteFile(dir / "SONG.MOD", Veldran.Source());
    WriteFile(dir / "SONG.KVL", Kvl2Mod.Source());
    const fs::path count_file = dir / "count";
    const ProgramOutput clean = RunWithFaults(*starved.Program, dir.Path, starved.Arguments,
                                              {"VELDRAN_COUNT_ALLOCATIONS=" + count_file.string()});
    ASSERT_EQ(clean.Code, starved.Code) << clean.Output << clean.Errors;
    const Bytes count_text = ReadFile(count_file).value_or(Bytes{});
    const int allocations = std::atoi(std::string(count_text.begin(), count_text.end()).c_str());
    ASSERT_GT(allocations, 0);
    fs::remove(count_file);
    const std::string converted = Text(ConvertedSource(Veldran));
    Lines wrong;
    for (const bool only_one : {false, true}) {
        for (int n = 1; n <= allocations; ++n) {
            fs::remove(dir / "OUT.KVL");
            fs::remove(dir / "OUT.MOD");
            const ProgramOutput run =
                RunWithFaults(*starved.Program, dir.Path, starved.Arguments,
                              {"VELDRAN_FAIL_ALLOCATION=" + std::to_string(n),
                               "VELDRAN_FAIL_ONLY_ONE=" + std::string(only_one ? "1" : "0")});
            std::string said = starved.SaysOnStandardOutput ? run.Output + run.Errors : run.Errors;
            const bool output_sound = !starved.WritesToStandardOutput ||
                                      run.Output == std::string(NotEnoughMemoryLine) ||
                                      std::string_view(converted).starts_with(run.Output);
            std::transform(said.begin(), said.end(), said.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (run.Code != 6 || said.find("not enough memory") == std::string::npos ||
                LeftATemporary(dir.Path) || !output_sound) {
                wrong.push_back((only_one ? "only " : "from ") + std::to_string(n) + ": exit " +
                                std::to_string(run.Code) + ", " + run.Errors.substr(0, 80));
            }
        }
    }
    std::printf("%s: %d allocations, each failing in turn, alone and with every later one\n",
                starved.Label.c_str(), allocations);
    RecordProperty("Allocations", allocations);
    EXPECT_EQ(wrong, Lines{}) << wrong.size() << " of " << 2 * allocations << " runs";
}

class InjectedFault : public testing::TestWithParam<Converter> {
  protected:
    const Converter& converter = GetParam();
    std::string Source(const std::string& base) const { return SourceName(converter, base); }
    std::string Target(const std::string& base) const { return TargetName(converter, base); }

    // The run's one complaint or warning: veldran's line after its banner, kvl2mod's stderr.
    Lines Said(const ProgramOutput& run) const {
        if (converter.Name != Veldran.Name) {
            return SplitLines(run.Errors);
        }
        return run.Lines.size() <= 2 ? Lines{} : Lines(run.Lines.begin() + 2, run.Lines.end());
    }
    std::string Prefixed(const std::string& line) const {
        return converter.Name == Veldran.Name ? line : "kvl2mod: " + line;
    }
};

INSTANTIATE_TEST_SUITE_P(BothConverters, InjectedFault, testing::ValuesIn(Converters),
                         ConverterName);

// A folder whose sync fails after the rename (EIO, as a failing disk gives it): the new file is in
// place, and the run says so, with a code of its own rather than "Cannot write", which means
// that the old target is as it was. Without --sync the folder is never synced.
TEST_P(InjectedFault, AFolderSyncThatFailsAfterTheRenameSaysTheFileWasWritten) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const Bytes old = {'o', 'l', 'd'};
    WriteFile(dir / Target("OLD"), old);
    const Lines fault = {"VELDRAN_FAIL_FOLDER_SYNC=" + std::to_string(EIO)};
    for (const std::string target : {"OLD", "NEW"}) {
        const ProgramOutput run =
            RunWithFaults(DynamicProgram(converter), dir.Path, {"--sync", "SONG", target}, fault);
        EXPECT_EQ(run.Code, 8) << target;
        EXPECT_EQ(Said(run),
                  Lines{Prefixed(Target(target) + " was written, but whether it is on disk is not "
                                                  "known: Input/output error")});
        EXPECT_EQ(ReadFile(dir / Target(target)), ConvertedSource(converter)) << target;
    }
    WriteFile(dir / Target("OLD"), old);
    const ProgramOutput unsynced =
        RunWithFaults(DynamicProgram(converter), dir.Path, {"SONG", "OLD"}, fault);
    EXPECT_EQ(unsynced.Code, 0);
    EXPECT_EQ(Said(unsynced), Lines{});
    EXPECT_EQ(FilesIn(dir.Path), (Lines{Target("NEW"), Target("OLD"), Source("SONG")}));
}

// Where the old file's access ACL cannot be set on the new one, the new file is never more open
// than the old: its group bits are those of the ACL's group entry, not of its mask, which the
// mode shows; the run says so.
TEST_P(InjectedFault, AnAclThatCannotBeCarriedOverLeavesTheGroupItsOwnEntry) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    WriteFile(dir / Target("T"), {'o', 'l', 'd'});
    const fs::path target = dir / Target("T");
    ::chmod(target.c_str(), 0600);
    if (std::system(("setfacl -m u:nobody:rw,g::---,m::rw " + target.string()).c_str()) != 0) {
        GTEST_SKIP() << "setfacl could not give the file an ACL (no acl package, or a file "
                        "system without ACLs)";
    }
    const ProgramOutput run = RunWithFaults(DynamicProgram(converter), dir.Path, {"SONG", "T"},
                                            {"VELDRAN_FAIL_ACL=" + std::to_string(EOPNOTSUPP)});
    EXPECT_EQ(run.Code, 0) << run.Output << run.Errors;
    const std::string warning = Target("T") +
                                " lost its access ACL (Operation not supported): its group has "
                                "the rights of the ACL's group entry";
    EXPECT_EQ(Said(run), Lines{converter.Name == Veldran.Name ? "Warning: " + warning + "."
                                                              : "kvl2mod: warning: " + warning});
    EXPECT_EQ(ReadFile(target), ConvertedSource(converter));
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

}  // namespace
