// The fourth law of the way back: what kvl2mod cannot take leaves the disk as it was. Every
// reason the KVL reader gives, each song no MOD module can hold, every read and write that fails:
// one line on standard error, no target, no temporary file, and an existing target byte for byte
// as it was.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/allocation_watch.h"
#include "tests/support/host_facts.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/kvl_damages.h"
#include "tests/support/mod_builder.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_files.h"
#include "tests/support/write_faults.h"
#include "util/block_memory.h"
#include "util/byte_order.h"
#include "util/file_io.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
const Bytes OldTarget = {'o', 'l', 'd'};

// Runs kvl2mod on `kvl` as SONG.KVL beside an old SONG.MOD, and checks that the run failed with
// `code` and `complaint` and left both files as they were and no other.
void ExpectRefusal(const Bytes& kvl, Kvl2ModExit code, const std::string& complaint,
                   const std::string& label) {
    TempDir dir;
    WriteFile(dir / "SONG.KVL", kvl);
    WriteFile(dir / "SONG.MOD", OldTarget);
    const auto before = Contents(dir.Path);
    const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, {"-v", "SONG"});
    EXPECT_EQ(run.Code, code) << label;
    EXPECT_EQ(run.Errors, Lines{complaint}) << label;
    EXPECT_TRUE(run.Out.empty()) << label;
    EXPECT_EQ(Contents(dir.Path), before) << label;
    EXPECT_EQ(BlocksInUse(), 0u) << label;
}

TEST(Kvl2ModRefusal, EveryReasonOfTheKvlReaderIsExitThree) {
    const Bytes sound = SoundKvlFixture();
    for (const KvlDamage& damage : KvlDamages()) {
        Bytes file = sound;
        damage.Apply(file);
        ExpectRefusal(file, Kvl2ModExit::NotSound,
                      std::string("kvl2mod: SONG.KVL is not a sound KVL module: ") + damage.Reason,
                      damage.Label);
    }
}

// The refusals come from the header alone: with no block larger than the file itself or the store
// to be had, a run that allocated anything for the sample would end with exit code 6.
TEST(Kvl2ModRefusal, WhatNoModModuleHoldsIsExitFourWithNoMemoryBeyondTheFile) {
    struct Case {
        std::size_t Slot;  // 0-based
        std::size_t Bytes;
        std::string Reason;
    };
    const std::vector<Case> cases = {
        {31, 1, "slot 32 holds a sample; a MOD module has 31"},
        {39, 70000, "slot 40 holds a sample; a MOD module has 31"},
        {62, 2, "slot 63 holds a sample; a MOD module has 31"},
        {0, 131071, "the sample in slot 1 has 131071 bytes; a MOD sample holds at most 131070"},
        {30, 200000, "the sample in slot 31 has 200000 bytes; a MOD sample holds at most 131070"},
    };
    for (const Case& c : cases) {
        KvlBuilder kvl;
        kvl.SetSample(3, "fits", Bytes(100, 0x80));
        kvl.SetSample(c.Slot, "too much", Bytes(c.Bytes, 0x80));
        const Bytes file = kvl.Build();
        LimitBlockSize(std::max<std::uint64_t>(BlockBytesFor(file.size()), 65536));
        ExpectRefusal(file, Kvl2ModExit::NotHeld,
                      "kvl2mod: SONG.KVL cannot be held by a MOD module: " + c.Reason, c.Reason);
        LimitBlockSize(NoBlockLimit);
    }
    // The edges that fit.
    KvlBuilder largest;
    largest.SetSample(30, "largest", Bytes(131070, 0x80));
    largest.Records[40].Name = "a name alone";
    EXPECT_TRUE(Kvl2ModOf(largest.Build()).has_value());
}

TEST(Kvl2ModRefusal, AReadThatFailsIsExitTwoNotATruncation) {
    KvlBuilder kvl;
    kvl.SetSample(0, "s", Bytes(5000, 0x80));
    const Bytes bytes = kvl.Build();
    for (const std::uint64_t offset :
         {std::uint64_t{0}, std::uint64_t{3197}, std::uint64_t{6000}}) {
        InjectReadFault(offset, FailingDiskError());
        ExpectRefusal(bytes, Kvl2ModExit::CannotRead,
                      "kvl2mod: cannot read SONG.KVL: " + FailingDiskText(),
                      "a fault at " + std::to_string(offset));
        InjectReadFault(NoReadFault, 0);
    }
}

// Runs kvl2mod in `dir`, where `run` makes every write fail with `reason`: once into an existing
// target and once into the source itself.
void ExpectFailedWritesLeaveEveryFile(const fs::path& dir, const std::string& reason,
                                      const std::function<Kvl2ModOutput(Lines)>& run) {
    KvlBuilder kvl;
    kvl.SetSample(0, "s", Bytes(8000, 0x80));
    WriteFile(dir / "SONG.KVL", kvl.Build());
    WriteFile(dir / "SONG.MOD", OldTarget);
    const auto before = Contents(dir);
    for (const Lines& arguments : {Lines{"SONG"}, Lines{"SONG.KVL", "SONG.KVL"}}) {
        const std::string target = arguments.size() == 1 ? "SONG.MOD" : "SONG.KVL";
        const Kvl2ModOutput failed = run(arguments);
        EXPECT_EQ(failed.Code, Kvl2ModExit::CannotWrite) << target;
        EXPECT_EQ(failed.Errors, Lines{"kvl2mod: cannot write " + target + ": " + reason});
        EXPECT_EQ(Contents(dir), before) << target;
    }
}

TEST(Kvl2ModRefusal, AFailedWriteLeavesEveryFileByteIdenticalAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on the size of a file a process writes";
#else
    TempDir dir;
    ExpectFailedWritesLeaveEveryFile(dir.Path, "File too large", [&](Lines arguments) {
        FileSizeLimit limit(5000);
        return RunKvl2ModIn(dir.Path, arguments);
    });
#endif
}

TEST(Kvl2ModRefusal, TheProgramUnderAFileSizeLimitReportsItAndLeavesEveryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on the size of a file a process writes";
#else
    TempDir dir;
    ExpectFailedWritesLeaveEveryFile(dir.Path, "File too large", [&](Lines arguments) {
        return RunKvl2ModProgramIn(dir.Path, arguments, 5000);
    });
#endif
}

TEST(Kvl2ModRefusal, AFullFileSystemLeavesEveryFileByteIdenticalAndNoTemporaryFile) {
    TempDir dir;
    fs::create_directory(dir / "disk");
    // Five pages: the source takes three and the old target one, and the new target needs three.
    SmallFileSystem disk(dir / "disk", 5 * 4096);
    if (!disk.Refusal.empty()) {
        GTEST_SKIP() << "a full file system needs a small tmpfs of the test's own, and "
                     << disk.Refusal;
    }
    ExpectFailedWritesLeaveEveryFile(disk.Where, "No space left on device", [&](Lines arguments) {
        return RunKvl2ModIn(disk.Where, arguments);
    });
}

TEST(Kvl2ModRefusal, AMissingDirectoryOrADirectoryInTheWayLeavesNothingBehind) {
    TempDir dir;
    WriteFile(dir / "SONG.KVL", SoundKvlFixture());
    fs::create_directories(dir / "SONG.MOD" / "inside");
    WriteFile(dir / "SONG.MOD" / "inside" / "keep", {1, 2, 3});
    const Kvl2ModOutput missing = RunKvl2ModIn(dir.Path, {"SONG", "out/SONG"});
    EXPECT_EQ(missing.Code, Kvl2ModExit::CannotWrite);
    EXPECT_EQ(missing.Errors, Lines{"kvl2mod: cannot write out/SONG.MOD: " + MissingFolderText()});
    const Kvl2ModOutput directory = RunKvl2ModIn(dir.Path, {"SONG"});
    EXPECT_EQ(directory.Code, Kvl2ModExit::CannotWrite);
    EXPECT_EQ(directory.Errors, Lines{"kvl2mod: cannot write SONG.MOD: " + DirectoryTargetText()});
    EXPECT_EQ(ReadFile(dir / "SONG.MOD" / "inside" / "keep"), (Bytes{1, 2, 3}));
    EXPECT_EQ(FilesIn(dir.Path), Lines{"SONG.KVL"});
}

// The same as a user meets it: files of gigabytes, sparse so that the test costs no disk,
// refused by a program that may map no more than 64 MB, one for not being a KVL module and one
// for a sample no MOD module holds, both before any body is read.
TEST(Kvl2ModRefusal, HugeFilesAreRefusedInLittleMemory) {
#ifdef VELDRAN_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit allows";
#endif
#ifdef _WIN32
    GTEST_SKIP() << "a limit on the memory a program may map (RLIMIT_AS) is POSIX, and so are "
                    "sparse files by default";
#endif
    constexpr std::uint64_t Gigabyte = std::uint64_t{1} << 30;
    constexpr std::uint64_t Limit = 64 << 20;
    TempDir dir;
    WriteFile(dir / "big.KVL", {'X', 'X'});
    fs::resize_file(dir / "big.KVL", 4 * Gigabyte);
    // The lengths go in after the build, which would fill the bodies.
    Bytes heavy = KvlBuilder().Build();
    for (const std::size_t slot : {0, 1, 2}) {
        PutLittleLong(&heavy[299 + slot * 46 + 34], static_cast<std::uint32_t>(Gigabyte));
    }
    WriteFile(dir / "heavy.KVL", heavy);
    fs::resize_file(dir / "heavy.KVL", 3197 + 1024 + 3 * Gigabyte);

    const std::vector<std::pair<std::string, std::pair<Kvl2ModExit, std::string>>> cases = {
        {"big",
         {Kvl2ModExit::NotSound,
          "kvl2mod: big.KVL is not a sound KVL module: the signature is not \"KV\""}},
        {"heavy",
         {Kvl2ModExit::NotHeld,
          "kvl2mod: heavy.KVL cannot be held by a MOD module: the sample in slot 1 has "
          "1073741824 bytes; a MOD sample holds at most 131070"}},
    };
    for (const auto& [name, expected] : cases) {
        const ProgramOutput run = RunProgram({.Program = Kvl2ModProgram,
                                              .Directory = dir.Path,
                                              .Arguments = {name},
                                              .AddressSpaceLimit = Limit});
        EXPECT_EQ(run.Code, static_cast<int>(expected.first)) << name;
        EXPECT_EQ(run.Errors, expected.second + "\n") << name;
    }
    EXPECT_EQ(FilesIn(dir.Path), (Lines{"big.KVL", "heavy.KVL"}));
}

// A target the user may not write is refused, not replaced: as "nobody", a read-only file of
// their own and a file of root's.
TEST(Kvl2ModRefusal, ATargetTheUserMayNotWriteIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX users and permission bits; a read-only target has a test of its own";
#else
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the test runs a program as the user nobody, which takes root";
    }
    TempDir dir;
    OpenToEveryone(dir.Path);
    WriteFile(dir / "SONG.KVL", SoundKvlFixture());
    for (const auto& [name, owner, mode] :
         {std::tuple{"THEIRS.MOD", uid_t{0}, mode_t{0644}},
          std::tuple{"READONLY.MOD", NobodyUser(), mode_t{0444}}}) {
        WriteFile(dir / name, OldTarget);
        ASSERT_EQ(::chown((dir / name).c_str(), owner, NobodyGroup()), 0);
        ASSERT_EQ(::chmod((dir / name).c_str(), mode), 0);
        const ProgramOutput run = RunProgram({.Program = Kvl2ModProgram,
                                              .Directory = dir.Path,
                                              .Arguments = {"SONG", name},
                                              .AsNobody = true});
        EXPECT_EQ(run.Code, static_cast<int>(Kvl2ModExit::CannotWrite)) << name;
        EXPECT_EQ(run.Errors,
                  std::string("kvl2mod: cannot write ") + name + ": Permission denied\n");
        EXPECT_EQ(ReadFile(dir / name), OldTarget) << name;
    }
    EXPECT_EQ(FilesIn(dir.Path), (Lines{"READONLY.MOD", "SONG.KVL", "THEIRS.MOD"}));
#endif
}

}  // namespace
