// The KVL file as written, byte by byte at its offsets, and how the writer treats the disk.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "kvl/kvl_reader.h"
#include "kvl/kvl_writer.h"
#include "mod/cell_translation.h"
#include "tests/support/cell_rules.h"
#include "tests/support/host_facts.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "tests/support/test_song.h"
#include "tests/support/write_faults.h"
#include "util/byte_order.h"
#include "util/target_file.h"
#ifdef _WIN32
#include "util/windows_api.h"
#endif

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

// Converts `source` as SONG.MOD in a fresh directory and returns the target's bytes.
Bytes Convert(const Bytes& source) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", source);
    const RunOutput run = RunIn(dir.Path, {"SONG"});
    EXPECT_EQ(run.Code, VeldranExit::Converted) << run.Console;
    EXPECT_EQ(run.Lines.size(), 2u) << run.Console;  // the banner only
    return ReadFile(dir / "SONG.KVL").value_or(Bytes{});
}

Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t size) {
    return Bytes(bytes.begin() + at, bytes.begin() + at + size);
}

Bytes TextField(const std::string& text) {
    Bytes field(30, 0);
    field[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), field.begin() + 1);
    return field;
}

Bytes SampleRecord(const std::string& name, std::uint8_t volume, std::uint32_t length,
                   std::uint32_t loop_start, std::uint32_t loop_end) {
    Bytes record = TextField(name);
    record.resize(46);
    record[31] = volume;
    record[32] = 0x00, record[33] = 0x21;
    PutLittleLong(record.data() + 34, length);
    PutLittleLong(record.data() + 38, loop_start);
    PutLittleLong(record.data() + 42, loop_end);
    return record;
}

std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

TEST(WriteTarget, TheWholeFileAtItsOffsetsForEveryChannelCount) {
    for (std::size_t channels : {4, 6, 8}) {
        ModBuilder module(channels);
        module.Title = "three patterns";
        module.SetOrders({2, 0, 1, 2});
        module.Orders[5] = 1;  // after the song's end: kept
        module.SetCell(0, 0, 0, {.Period = 856, .Instrument = 18, .Effect = 0xC, .Parameter = 15});
        module.SetCell(1, 17, 1, {.Period = 428, .Instrument = 1, .Effect = 0xF, .Parameter = 6});
        module.SetCell(2, 63, channels - 1, {.Effect = 0xD, .Parameter = 0x10});
        module.SetSample(0, "first", {0x00, 0x7F, 0x80, 0xFF});
        module.Samples[0].Volume = 40;
        module.Samples[0].LoopStartWords = 1;
        module.Samples[0].LoopLengthWords = 1;
        module.SetSample(2, "third", Bytes(10, 0x05));
        module.Samples[2].LoopStartWords = 2;
        module.Samples[2].LoopLengthWords = 9;  // beyond the end
        const Bytes target = Convert(module.Build());
        const std::size_t patterns = 3, pattern_bytes = 256 * channels;
        SCOPED_TRACE(std::to_string(channels) + " channels");

        ASSERT_EQ(target.size(), 3197 + patterns * pattern_bytes + 4 + 10);
        EXPECT_EQ(Slice(target, 0, 4), (Bytes{0x4B, 0x56, 0, 0}));
        EXPECT_EQ(Slice(target, 4, 30), TextField(Padded("three patterns", 20)));
        EXPECT_EQ(target[34], patterns);
        EXPECT_EQ(target[35], 255);
        EXPECT_EQ(GetLittleWord(&target[36]), channels);
        EXPECT_EQ(Slice(target, 38, 5), Bytes(5, 0));
        Bytes orders(256, 0);
        orders[0] = 2, orders[1] = 0, orders[2] = 1, orders[3] = 2, orders[4] = 255, orders[5] = 1;
        EXPECT_EQ(Slice(target, 43, 256), orders);

        EXPECT_EQ(Slice(target, 299, 46), SampleRecord(Padded("first", 22), 40, 4, 2, 2));
        EXPECT_EQ(Slice(target, 299 + 46, 46), SampleRecord(std::string(22, ' '), 64, 0, 0, 0));
        EXPECT_EQ(Slice(target, 299 + 2 * 46, 46),
                  SampleRecord(Padded("third", 22), 64, 10, 4, 10));
        for (std::size_t slot = 31; slot < 63; ++slot) {
            EXPECT_EQ(Slice(target, 299 + slot * 46, 46),
                      SampleRecord(std::string(22, ' '), 64, 0, 0, 0));
        }

        // Every cell in its place, least significant byte first.
        for (std::size_t k = 0; k < patterns * 64 * channels; ++k) {
            const PackedCell expected =
                PackKvlCell(ExpectedKvlCell(DecodeModCell(&module.Patterns[4 * k])));
            ASSERT_EQ(GetLittleLong(&target[3197 + 4 * k]), expected) << "cell " << k;
        }
        EXPECT_EQ(Slice(target, 3197, 4), (Bytes{0x4C, 0xE4, 0xF1, 0xFF}));
        EXPECT_EQ(Slice(target, 3197 + pattern_bytes + (17 * channels + 1) * 4, 4),
                  (Bytes{0x18, 0xE0, 0x0F, 0x06}));
        EXPECT_EQ(Slice(target, 3197 + 3 * pattern_bytes - 4, 4), (Bytes{0xFF, 0xFF, 0x2F, 0x00}));

        const std::size_t bodies = 3197 + patterns * pattern_bytes;
        EXPECT_EQ(Slice(target, bodies, 4), (Bytes{0x80, 0xFF, 0x00, 0x7F}));
        EXPECT_EQ(Slice(target, bodies + 4, 10), Bytes(10, 0x85));
    }
}

TEST(WriteTarget, AnEmptySongStoresOnePatternAndBlankSlots) {
    ModBuilder module;
    module.Title = "HELLO";
    const Bytes target = Convert(module.Build());
    ASSERT_EQ(target.size(), 4221u);
    EXPECT_EQ(target[34], 1);
    EXPECT_EQ(target[35], 255);
    Bytes title = {0x14, 'H', 'E', 'L', 'L', 'O'};
    title.insert(title.end(), 15, ' ');
    title.insert(title.end(), 9, 0);
    EXPECT_EQ(Slice(target, 4, 30), title);
    EXPECT_EQ(Slice(target, 3197, 1024), Bytes(1024, 0xFF));
}

TEST(WriteTarget, TrailingEmptyPatternsAreNotStoredEvenWhenTheOrderListNamesThem) {
    ModBuilder module;
    module.SetOrders({0, 9, 1});
    module.SetPatternCount(10);
    for (std::size_t p = 0; p < 4; ++p) {
        module.SetCell(p, 5, 2, {.Period = 428});
    }
    const Bytes target = Convert(module.Build());
    const KvlReadResult read = ReadKvl(target);
    ASSERT_TRUE(read.Ok()) << read.Reason;
    EXPECT_EQ(read.Module.PatternCount, 4);
    EXPECT_EQ(read.Module.Orders[1], 9);
    EXPECT_EQ(target.size(), 3197u + 4 * 1024);
}

TEST(WriteTarget, SixtyFourFourChannelPatternsFillTheStore) {
    ModBuilder module;
    module.SetOrders({63});
    for (std::size_t p = 0; p < 64; ++p) {
        module.SetCell(p, 0, 0, {.Period = 214});
    }
    const Bytes target = Convert(module.Build());
    const KvlReadResult read = ReadKvl(target);
    ASSERT_TRUE(read.Ok()) << read.Reason;
    EXPECT_EQ(read.Module.PatternCount, 64);
    EXPECT_EQ(target.size(), 3197u + 65536);
}

TEST(WriteTarget, FinetuneAndTheByteAfterTheSongLengthChangeNothing) {
    ModBuilder module;
    module.SetSample(0, "s", {1, 2, 3, 4});
    const Bytes plain = Convert(module.Build());
    module.Samples[0].Finetune = 0x0F;
    module.Samples[4].Finetune = 0x08;
    module.RestartByte = 0x00;
    EXPECT_EQ(Convert(module.Build()), plain);
}

// The run's own answers to the disk, seen from the command line.

#ifndef _WIN32
// Everything waiting in a FIFO's read end once its writer has closed it.
Bytes Drain(int fd) {
    Bytes bytes;
    std::uint8_t buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

#endif

Bytes SmallModule() {
    ModBuilder module;
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
    module.SetSample(0, "s", Bytes(4000, 0x10));
    return module.Build();
}

TEST(WriteTarget, AMissingDirectoryOrADirectoryInTheWayIsReportedAndLeavesNothingBehind) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", SmallModule());
    fs::create_directories(dir / "SONG.KVL" / "inside");
    WriteFile(dir / "SONG.KVL" / "inside" / "keep", {1, 2, 3});

    const RunOutput missing = RunIn(dir.Path, {"SONG", "out/SONG"});
    EXPECT_EQ(missing.Code, VeldranExit::CannotWrite);
    EXPECT_EQ(missing.Lines.back(), "Cannot write out/SONG.KVL: " + MissingFolderText());

    const RunOutput directory = RunIn(dir.Path, {"SONG"});
    EXPECT_EQ(directory.Code, VeldranExit::CannotWrite);
    EXPECT_EQ(directory.Lines.back(), "Cannot write SONG.KVL: " + DirectoryTargetText());
    EXPECT_EQ(ReadFile(dir / "SONG.KVL" / "inside" / "keep"), (Bytes{1, 2, 3}));
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
}

// Converts in `dir`, where `run` makes every write fail with `reason`: once into an existing
// target and once into the source itself. Both runs are refused, every file is left
// byte-identical and no temporary file is left beside them.
void ExpectFailedWritesLeaveEveryFile(const fs::path& dir, const std::string& reason,
                                      const std::function<RunOutput(Arguments)>& run) {
    WriteFile(dir / "SONG.MOD", SmallModule());
    WriteFile(dir / "SONG.KVL", {'o', 'l', 'd'});
    const auto before = Contents(dir);
    for (const Arguments& arguments : {Arguments{"SONG"}, Arguments{"SONG.MOD", "SONG.MOD"}}) {
        const std::string target = arguments.size() == 1 ? "SONG.KVL" : "SONG.MOD";
        const RunOutput failed = run(arguments);
        EXPECT_EQ(failed.Code, VeldranExit::CannotWrite) << target;
        EXPECT_EQ(failed.Lines.back(), "Cannot write " + target + ": " + reason);
        EXPECT_EQ(Contents(dir), before) << target;
    }
}

TEST(WriteTarget, AFailedWriteLeavesEveryFileByteIdenticalAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on the size of a file a process writes";
#else
    TempDir dir;
    ExpectFailedWritesLeaveEveryFile(dir.Path, "File too large", [&](Arguments arguments) {
        FileSizeLimit limit(5000);
        return RunIn(dir.Path, arguments);
    });
#endif
}

// The program as a user's shell starts it handles SIGXFSZ by default, which would end it in the
// middle of the write.
TEST(WriteTarget, TheProgramUnderAFileSizeLimitReportsItAndLeavesEveryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on the size of a file a process writes";
#else
    TempDir dir;
    ExpectFailedWritesLeaveEveryFile(dir.Path, "File too large", [&](Arguments arguments) {
        return RunProgramIn(dir.Path, arguments, 5000);
    });
#endif
}

TEST(WriteTarget, AFullFileSystemLeavesEveryFileByteIdenticalAndNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "a full file system needs a small tmpfs of the test's own, which is Linux";
#else
    TempDir dir;
    fs::create_directory(dir / "disk");
    // Four pages: the source takes two and the old target one, and the new target needs three.
    SmallFileSystem disk(dir / "disk", 4 * 4096);
    if (!disk.Refusal.empty()) {
        GTEST_SKIP() << "a full file system needs a small tmpfs of the test's own, and "
                     << disk.Refusal;
    }
    ExpectFailedWritesLeaveEveryFile(
        disk.Where, "No space left on device",
        [&](Arguments arguments) { return RunIn(disk.Where, arguments); });
#endif
}

// The writer's lowest layer reports a device with no room as such.
TEST(WriteAll, AFullDeviceIsNoSpaceLeft) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no device that is always full (/dev/full)";
#else
    TestSong song;
    ASSERT_EQ(LoadBytes(song, SmallModule(), 4).Status, LoadStatus::Loaded);
    OpenFile full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.IsOpen()) << "/dev/full: " << std::strerror(errno);
    KvlImage image;
    ASSERT_TRUE(BuildKvlImage(song.Model, image));
    EXPECT_EQ(WriteAll(full.Handle, image.File.View()), ENOSPC);
#endif
}

// A name that stands for a device or a FIFO is written into; renaming a file over it would
// replace the node (as root, /dev/null itself). Links in the test's own directory stand for the
// devices, so that a fault here replaces a link, never a device.
TEST(WriteTarget, ADeviceOrAFifoIsWrittenIntoNotReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "links to devices and FIFOs are POSIX; NUL as a target has a test of its own";
#else
    TempDir dir;
    const Bytes source = SmallModule();
    WriteFile(dir / "SONG.MOD", source);
    fs::create_symlink("/dev/null", dir / "null.KVL");
    fs::create_symlink("/dev/full", dir / "full.KVL");
    fs::create_directory(dir / "folder");
    fs::create_symlink("folder", dir / "folder.KVL");

    EXPECT_EQ(RunIn(dir.Path, {"SONG", "null"}).Code, VeldranExit::Converted);
    const RunOutput full = RunIn(dir.Path, {"SONG", "full"});
    EXPECT_EQ(full.Code, VeldranExit::CannotWrite);
    EXPECT_EQ(full.Lines.back(), "Cannot write full.KVL: No space left on device");
    const RunOutput folder = RunIn(dir.Path, {"SONG", "folder"});
    EXPECT_EQ(folder.Code, VeldranExit::CannotWrite);
    EXPECT_EQ(folder.Lines.back(), "Cannot write folder.KVL: Is a directory");
    for (const char* link : {"null.KVL", "full.KVL", "folder.KVL"}) {
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A FIFO gets the same bytes a file would, and stays a FIFO. The target is smaller than a
    // pipe's buffer, so the read end opened beforehand can be drained after the run.
    ASSERT_EQ(::mkfifo((dir / "pipe.KVL").c_str(), 0600), 0);
    const int pipe = ::open((dir / "pipe.KVL").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    const RunOutput piped = RunIn(dir.Path, {"SONG", "pipe"});
    const Bytes through_pipe = Drain(pipe);
    ::close(pipe);
    EXPECT_EQ(piped.Code, VeldranExit::Converted) << piped.Console;
    EXPECT_EQ(through_pipe, Convert(source));
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.KVL"));
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
#endif
}

// A symbolic link is replaced by the new file and what it pointed to stays; a file with a second
// hard link is replaced under the name given, and the other name keeps the old file.
TEST(WriteTarget, LinksAreReplacedUnderTheirOwnNameOnly) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", SmallModule());
    const Bytes old = {'o', 'l', 'd'};
    WriteFile(dir / "hard.KVL", old);
    fs::create_hard_link(dir / "hard.KVL", dir / "other");
    std::vector<std::string> names = {"hard"};
#ifndef _WIN32
    // Windows makes a symbolic link only with a privilege or in developer mode.
    WriteFile(dir / "pointed", old);
    fs::create_symlink("pointed", dir / "soft.KVL");
    names.push_back("soft");
#endif
    for (const std::string& name : names) {
        EXPECT_EQ(RunIn(dir.Path, {"SONG", name}).Code, VeldranExit::Converted) << name;
        EXPECT_EQ(ReadFile(dir / (name + ".KVL")), Convert(SmallModule())) << name;
        EXPECT_FALSE(fs::is_symlink(dir / (name + ".KVL"))) << name;
    }
    EXPECT_EQ(ReadFile(dir / "other"), old);
#ifndef _WIN32
    EXPECT_EQ(ReadFile(dir / "pointed"), old);
#endif
}

TEST(WriteTarget, ATargetNamedLikeTheSourceReplacesItByItsConvertedForm) {
    TempDir dir;
    const Bytes source = SmallModule();
    WriteFile(dir / "SONG.MOD", source);
    const RunOutput run = RunIn(dir.Path, {"SONG.MOD", "SONG.MOD"});
    EXPECT_EQ(run.Code, VeldranExit::Converted) << run.Console;
    EXPECT_EQ(ReadFile(dir / "SONG.MOD"), Convert(source));
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
}

TEST(WriteTarget, ANewTargetGetsTheUsualModeAndAnExistingOneKeepsItsOwn) {
#ifdef _WIN32
    GTEST_SKIP()
        << "Windows files have no permission bits: a new file takes its rights from its folder";
#else
    TempDir dir;
    WriteFile(dir / "SONG.MOD", SmallModule());
    const mode_t previous = ::umask(027);
    RunIn(dir.Path, {"SONG", "NEW"});
    ::chmod((dir / "SONG.MOD").c_str(), 0604);
    RunIn(dir.Path, {"SONG.MOD", "SONG.MOD"});
    ::umask(previous);
    EXPECT_EQ(fs::status(dir / "NEW.KVL").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(dir / "SONG.MOD").permissions(), fs::perms(0604));
#endif
}

// The decisions, from what a name stands for alone. A replaced file keeps its permission bits
// and its owner; set-user-ID, set-group-ID and sticky never carry over.
TEST(PlanTarget, DecidesFromWhatTheNameStandsFor) {
    struct Case {
        const char* Label;
        NameFacts Facts;
        TargetPlan Expected;
    };
    const Case cases[] = {
        {"a new name",
         {.Kind = NameKind::Missing},
         {.Action = TargetAction::Replace, .Mode = 0640}},
        {"a writable file",
         {.Kind = NameKind::Regular, .Writable = true, .Mode = 0604, .Owner = 7, .Group = 8},
         {.Action = TargetAction::Replace,
          .Mode = 0604,
          .KeepOwner = true,
          .Owner = 7,
          .Group = 8}},
        {"set-user-ID, set-group-ID and sticky",
         {.Kind = NameKind::Regular, .Writable = true, .Mode = 07755},
         {.Action = TargetAction::Replace, .Mode = 0755, .KeepOwner = true}},
        {"a file the user may not write",
         {.Kind = NameKind::Regular, .Writable = false, .Mode = 0644},
         {.Action = TargetAction::Refuse, .Refusal = PermissionDeniedError()}},
        {"a device or FIFO", {.Kind = NameKind::Device}, {.Action = TargetAction::WriteInto}},
        {"a directory",
         {.Kind = NameKind::Directory},
         {.Action = TargetAction::Refuse, .Refusal = IsADirectoryError()}},
        {"a name that cannot be looked at",
         {.Kind = NameKind::Unknown, .Error = ELOOP},
         {.Action = TargetAction::Refuse, .Refusal = ELOOP}},
    };
    for (const Case& c : cases) {
        const TargetPlan plan = PlanTarget(c.Facts, 0640);
        EXPECT_EQ(plan.Action, c.Expected.Action) << c.Label;
        EXPECT_EQ(plan.Refusal, c.Expected.Refusal) << c.Label;
        EXPECT_EQ(plan.Mode, c.Expected.Mode) << c.Label;
        EXPECT_EQ(plan.KeepOwner, c.Expected.KeepOwner) << c.Label;
        EXPECT_EQ(plan.Owner, c.Expected.Owner) << c.Label;
        EXPECT_EQ(plan.Group, c.Expected.Group) << c.Label;
    }
}

#ifndef _WIN32
struct Ownership {
    uid_t Owner;
    gid_t Group;
    mode_t Mode;  // all twelve mode bits

    friend bool operator==(const Ownership&, const Ownership&) = default;
};

Ownership OwnershipOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

std::ostream& operator<<(std::ostream& out, const Ownership& o) {
    return out << o.Owner << ":" << o.Group << " mode " << std::oct << o.Mode << std::dec;
}

#endif

// Run as "nobody": a file the user cannot write is not replaced, even where the directory would
// let the user rename over it; a file the user may write is.
TEST(WriteTarget, ATargetTheUserMayNotWriteIsRefusedAndLeftAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX users and permission bits; a read-only target has a test of its own";
#else
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the test runs the program as another user, which needs root";
    }
    TempDir dir;
    OpenToEveryone(dir.Path);
    WriteFile(dir / "SONG.MOD", SmallModule());
    const Bytes old = {'o', 'l', 'd'};
    struct Case {
        const char* Name;
        uid_t Owner;
        mode_t Mode;
        bool Refused;
    };
    const Case cases[] = {
        {"THEIRS.KVL", 0, 0644, true},  // root's, in a directory anyone may write
        {"MINE_READONLY.KVL", NobodyUser(), 0444, true},
        {"MINE.KVL", NobodyUser(), 0644, false},
    };
    for (const Case& c : cases) {
        const fs::path target = dir / c.Name;
        WriteFile(target, old);
        ASSERT_EQ(::chown(target.c_str(), c.Owner, NobodyGroup()), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.Mode), 0);
        const ProgramOutput run =
            RunProgram({.Directory = dir.Path, .Arguments = {"SONG", c.Name}, .AsNobody = true});
        if (c.Refused) {
            EXPECT_EQ(run.Code, static_cast<int>(VeldranExit::CannotWrite)) << c.Name;
            EXPECT_EQ(run.Lines.back(),
                      std::string("Cannot write ") + c.Name + ": Permission denied");
            EXPECT_EQ(ReadFile(target), old) << c.Name;
            EXPECT_EQ(OwnershipOf(target), (Ownership{c.Owner, NobodyGroup(), c.Mode})) << c.Name;
        } else {
            EXPECT_EQ(run.Code, 0) << c.Name << "\n" << run.Output;
            EXPECT_EQ(ReadFile(target), Convert(SmallModule())) << c.Name;
        }
    }
    EXPECT_EQ(FilesIn(dir.Path), (std::vector<std::string>{"MINE.KVL", "MINE_READONLY.KVL",
                                                           "SONG.MOD", "THEIRS.KVL"}));

    // Root may write any file, so a read-only one is replaced, and stays read-only.
    const fs::path readonly = dir / "MINE_READONLY.KVL";
    EXPECT_EQ(RunIn(dir.Path, {"SONG", "MINE_READONLY"}).Code, VeldranExit::Converted);
    EXPECT_EQ(ReadFile(readonly), Convert(SmallModule()));
    EXPECT_EQ(OwnershipOf(readonly), (Ownership{NobodyUser(), NobodyGroup(), 0444}));
#endif
}

// As root, the new file gets the old one's owner and group and its permission bits, but never a
// set-user-ID, set-group-ID or sticky bit: a set-user-ID program replaced by module data must not
// stay one.
TEST(WriteTarget, AReplacedFileKeepsItsOwnerGroupAndPermissionsButNoSpecialBits) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX owners, groups and permission bits";
#else
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "giving a file to another owner needs root";
    }
    struct Case {
        uid_t Owner;
        gid_t Group;
        mode_t Mode;
        mode_t Expected;
    };
    const Case cases[] = {
        {NobodyUser(), NobodyGroup(), 0640, 0640},
        {0, 0, 04755, 0755},
        {0, NobodyGroup(), 02775, 0775},
        {NobodyUser(), 0, 01644, 0644},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", SmallModule());
        WriteFile(dir / "SONG.KVL", {'o', 'l', 'd'});
        ASSERT_EQ(::chown((dir / "SONG.KVL").c_str(), c.Owner, c.Group), 0);
        ASSERT_EQ(::chmod((dir / "SONG.KVL").c_str(), c.Mode), 0);
        EXPECT_EQ(RunIn(dir.Path, {"SONG"}).Code, VeldranExit::Converted);
        EXPECT_EQ(ReadFile(dir / "SONG.KVL"), Convert(SmallModule()));
        EXPECT_EQ(OwnershipOf(dir / "SONG.KVL"), (Ownership{c.Owner, c.Group, c.Expected}))
            << "from " << Ownership{c.Owner, c.Group, c.Mode};
    }
#endif
}

// The names as a user types them. "null" has no ".", but an existing device takes no extension:
// nothing named /dev/null.KVL may appear, and a full device is reported, not taken for success.
TEST(WriteTarget, ATypedDeviceNameIsUsedAsTypedAndWrittenInto) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev is POSIX; NUL as a target has a test of its own";
#else
    TempDir dir;
    WriteFile(dir / "SONG.MOD", SmallModule());
    const RunOutput null = RunIn(dir.Path, {"SONG", "/dev/null"});
    EXPECT_EQ(null.Code, VeldranExit::Converted) << null.Console;
    const RunOutput full = RunIn(dir.Path, {"SONG", "/dev/full"});
    EXPECT_EQ(full.Code, VeldranExit::CannotWrite);
    EXPECT_EQ(full.Lines.back(), "Cannot write /dev/full: No space left on device");
    // A converter at fault would leave a regular file in /dev: checked, then taken away again.
    const auto expect_no_file = [](const char* name) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name;
        if (fs::is_regular_file(fs::symlink_status(name))) {
            fs::remove(name);
        }
    };
    expect_no_file("/dev/null.KVL");
    expect_no_file("/dev/full.KVL");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});

    // /dev/stdout while the output goes to a file: the bytes follow the banner in that file, and
    // /dev/stdout stays the link it was.
    const ProgramOutput stdout_run =
        RunProgram({.Directory = dir.Path, .Arguments = {"SONG", "/dev/stdout"}});
    EXPECT_EQ(stdout_run.Code, 0) << stdout_run.Errors;
    const std::string banner = "\n" + std::string(VeldranBanner) + "\n";
    const Bytes kvl = Convert(SmallModule());
    EXPECT_EQ(stdout_run.Output, banner + std::string(kvl.begin(), kvl.end()));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    expect_no_file("/dev/stdout.KVL");
#endif
}

// A FIFO whose reader stops early: the write fails with a broken pipe, which the run reports,
// instead of the signal ending it without a word.
TEST(WriteTarget, AFifoWhoseReaderStopsEarlyIsABrokenPipe) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs in its file system";
#else
    TempDir dir;
    ModBuilder module;
    module.SetSample(0, "long", Bytes(131070, 0x10));  // more than a pipe holds
    WriteFile(dir / "SONG.MOD", module.Build());
    ASSERT_EQ(::mkfifo((dir / "pipe.KVL").c_str(), 0600), 0);
    StartedProgram started;
    StartProgram({.Directory = dir.Path, .Arguments = {"SONG", "pipe"}}, started);
    // The reader takes a little and goes; the program's open waits for it.
    const int reader = ::open((dir / "pipe.KVL").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::uint8_t some[100];
    EXPECT_EQ(::read(reader, some, sizeof some), static_cast<ssize_t>(sizeof some));
    ::close(reader);
    const ProgramOutput run = FinishProgram(started);
    EXPECT_EQ(run.Code, static_cast<int>(VeldranExit::CannotWrite));
    ASSERT_FALSE(run.Lines.empty());
    EXPECT_EQ(run.Lines.back(), "Cannot write pipe.KVL: Broken pipe");
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.KVL"));
#endif
}

#ifndef _WIN32
// Waits until a file appears in `directory` (inotify_fd watches it) and returns its name.
std::string NextCreated(int inotify_fd) {
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(inotify_fd, buffer, sizeof buffer);
    if (got <= 0) {
        return {};
    }
    const auto* event = reinterpret_cast<const inotify_event*>(buffer);
    return event->len > 0 ? event->name : "";
}

#endif

// A run ended by an interrupt, a termination or a hangup while it writes removes its temporary
// file and ends as the signal would have. The signal is sent the moment the temporary file is
// created, so that it lands while the run writes several megabytes into it.
TEST(WriteTarget, ARunEndedBySignalDuringTheWriteLeavesNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX signals; Windows has Ctrl+C instead, see the Windows tests";
#else
    TempDir dir;
    ModBuilder module;
    for (std::size_t i = 0; i < 31; ++i) {
        module.SetSample(i, "long", Bytes(131070, static_cast<std::uint8_t>(i)));
    }
    WriteFile(dir / "SONG.MOD", module.Build());
    const Bytes old = {'o', 'l', 'd'};
    const Bytes converted = Convert(module.Build());
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        // Runs ended while the temporary file was still being written: the old target stays.
        int caught_writing = 0;
        for (int attempt = 0; attempt < 20 && caught_writing == 0; ++attempt) {
            WriteFile(dir / "SONG.KVL", old);
            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, dir.Path.c_str(), IN_CREATE), 0);
            StartedProgram started;
            StartProgram({.Directory = dir.Path, .Arguments = {"SONG"}}, started);
            const std::string created = NextCreated(watch);
            ::kill(started.Pid, signal_number);
            const ProgramOutput run = FinishProgram(started);
            ::close(watch);
            EXPECT_TRUE(created.starts_with(".veldran-")) << created;
            EXPECT_EQ(FilesIn(dir.Path), (std::vector<std::string>{"SONG.KVL", "SONG.MOD"}));
            // Whenever the signal came, the target is the old file or the whole new one.
            const Bytes target = ReadFile(dir / "SONG.KVL").value_or(Bytes{});
            EXPECT_TRUE(target == old || target == converted) << target.size() << " bytes";
            EXPECT_TRUE(run.Code == SignalBase + signal_number || run.Code == 0) << run.Code;
            caught_writing += run.Code == SignalBase + signal_number && target == old ? 1 : 0;
        }
        EXPECT_EQ(caught_writing, 1) << "no run was caught writing in 20 attempts";
    }
#endif
}

}  // namespace

#ifdef _WIN32
namespace {

// The Windows cases. A file is read-only by its attribute, which the writer honours itself: under
// an administrator's rights the system would let a rename replace it.
void SetReadOnly(const fs::path& path, bool read_only) {
    constexpr fs::perms Write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path, Write, read_only ? fs::perm_options::remove : fs::perm_options::add);
}

TEST(WriteTarget, AReadOnlyTargetIsRefusedAndEveryFileStaysAsItWas) {
    TempDir dir;
    ExpectFailedWritesLeaveEveryFile(
        dir.Path, ErrorText(PermissionDeniedError()), [&](Arguments arguments) {
            const fs::path target = dir / (arguments.size() == 1 ? "SONG.KVL" : arguments[1]);
            SetReadOnly(target, true);
            const RunOutput run = RunIn(dir.Path, arguments);
            SetReadOnly(target, false);
            return run;
        });
}

// A player or a tracker that holds the target open, as the C runtime opens a file (others may
// read and write it, not delete it): the program, started as a user starts it, cannot put its
// new file in the target's place, says why, and leaves nothing behind.
TEST(WriteTarget, ATargetOpenInAnotherProgramIsRefusedAndEveryFileStaysAsItWas) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", SmallModule());
    WriteFile(dir / "SONG.KVL", {'o', 'l', 'd'});
    const auto before = Contents(dir.Path);
    ProgramOutput run;
    {
        std::ifstream holder(dir / "SONG.KVL", std::ios::binary);
        ASSERT_TRUE(holder.is_open());
        run = RunProgram({.Directory = dir.Path, .Arguments = {"SONG"}});
    }
    EXPECT_EQ(run.Code, static_cast<int>(VeldranExit::CannotWrite)) << run.Output;
    ASSERT_FALSE(run.Lines.empty());
    // Windows calls it a sharing violation or denies the access, by version.
    EXPECT_TRUE(run.Lines.back() == "Cannot write SONG.KVL: " + ErrorText(ERROR_ACCESS_DENIED) ||
                run.Lines.back() == "Cannot write SONG.KVL: " + ErrorText(ERROR_SHARING_VIOLATION))
        << run.Lines.back();
    EXPECT_EQ(Contents(dir.Path), before);
}

// NUL, as typed or in another case, is a device: the target goes into it and no file appears.
TEST(WriteTarget, NulIsWrittenIntoAndNoFileAppears) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", SmallModule());
    for (const char* name : {"NUL", "nul"}) {
        const RunOutput run = RunIn(dir.Path, {"SONG", name});
        EXPECT_EQ(run.Code, VeldranExit::Converted) << name << "\n" << run.Console;
        EXPECT_EQ(run.Lines.size(), 2u) << run.Console;
    }
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
}

}  // namespace
#endif
