// SPDX-License-Identifier: MIT
// The run from source to target for the sources that need an answer of their own: truncated
// files, files that cannot be read, and songs with more patterns than a KVL module holds.
#include <gtest/gtest.h>

#include <string>

#include "host/file_io.h"
#include "kvl/kvl_reader.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/host_facts.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "util/block_memory.h"

namespace {

constexpr std::string_view TruncatedWarning =
    "Warning: source file is truncated, missing data filled with silence.";

TEST(Conversion, ATruncatedSourceIsConvertedWithAWarning) {
    ModBuilder module;
    module.SetOrders({0, 1});
    module.SetCell(0, 0, 0, {.Period = 428});
    module.SetCell(1, 0, 0, {.Period = 428});
    module.SetSample(0, "", Bytes(100, 0x10));
    const Bytes whole = module.Build();
    for (std::size_t length : {std::size_t{1084 + 1024 + 3}, whole.size() - 50, whole.size() - 1}) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", Bytes(whole.begin(), whole.begin() + length));
        const RunOutput run = RunIn(dir.Path, {"SONG"});
        EXPECT_EQ(run.Code, ConverterExit::Converted) << length;
        ASSERT_EQ(run.Lines.size(), 3u) << length;
        EXPECT_EQ(run.Lines[2], TruncatedWarning);
        const Bytes target = ReadFile(dir / "SONG.KVL").value_or(Bytes{});
        // Sound, so its size is also what its header makes it.
        const KvlReadResult read = ReadKvl(target);
        ASSERT_TRUE(read.Ok()) << length << ": " << read.Reason;
        const KvlSample& sample = read.Module.Samples[0];
        EXPECT_EQ(sample.Length, 100u) << "the declared length stays";
        ASSERT_EQ(sample.Body.size(), 100u);
        EXPECT_EQ(sample.Body.back(), 0x80) << "silence where the file ended";
    }
}

TEST(Conversion, MorePatternsThanFitIsRefusedWithoutATarget) {
    struct Case {
        std::size_t Channels;
        std::uint8_t Highest;
        std::string Message;
    };
    const std::vector<Case> cases = {
        {4, 64, "Too many patterns: 65 used, at most 64 fit with 4 channels."},
        {6, 42, "Too many patterns: 43 used, at most 42 fit with 6 channels."},
        {8, 37, "Too many patterns: 38 used, at most 32 fit with 8 channels."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ModBuilder module(c.Channels);
        module.SetOrders({0, c.Highest});
        module.SetPatternCount(std::size_t{c.Highest} + 1);
        WriteFile(dir / "SONG.MOD", module.Build());
        const RunOutput run = RunIn(dir.Path, {"SONG"});
        EXPECT_EQ(run.Code, ConverterExit::DoesNotFit);
        EXPECT_EQ(run.Lines.back(), c.Message);
        EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
    }
}

TEST(Conversion, ASampleBodyThatCannotBeObtainedIsNotEnoughMemory) {
    TempDir dir;
    ModBuilder module;
    module.SetSample(0, "", Bytes(131070, 0));
    WriteFile(dir / "SONG.MOD", module.Build());
    LimitBlockSize(65536);
    const RunOutput run = RunIn(dir.Path, {"SONG"});
    LimitBlockSize(NoBlockLimit);
    EXPECT_EQ(run.Code, ConverterExit::OutOfMemory);
    EXPECT_EQ(run.Lines.back(), "Not enough memory.");
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
}

// A read that fails (a failing disk, say) is not the end of the file: the run says it could not
// read the source and writes nothing, wherever in the file the read fails, instead of taking
// what is missing for a truncated file and filling it with silence.
TEST(Conversion, AReadThatFailsIsReportedAndWritesNothing) {
    ModBuilder module;
    module.SetOrders({0, 1});
    module.SetCell(1, 0, 0, {.Period = 428});
    module.SetSample(0, "first", Bytes(100, 0x10));
    module.SetSample(1, "second", Bytes(4000, 0x20));
    const Bytes source = module.Build();
    const std::size_t second_body = module.BodiesOffset() + 100;
    struct Case {
        const char* Where;
        std::uint64_t Offset;
    };
    const Case cases[] = {
        {"in the title", 0},
        {"at the signature", 1080},
        {"in the second pattern", 1084 + 1024 + 8},
        {"in the middle of a body", second_body + 2000},
        {"at the last byte", source.size() - 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", source);
        WriteFile(dir / "SONG.KVL", {'o', 'l', 'd'});
        InjectReadFault(c.Offset, FailingDiskError());
        const RunOutput run = RunIn(dir.Path, {"SONG"});
        InjectReadFault(NoReadFault, 0);
        EXPECT_EQ(run.Code, ConverterExit::CannotRead) << c.Where;
        EXPECT_EQ(run.Lines.back(), "Cannot read SONG.MOD: " + FailingDiskText()) << c.Where;
        EXPECT_EQ(ReadFile(dir / "SONG.KVL"), (Bytes{'o', 'l', 'd'})) << c.Where;
        EXPECT_EQ(FilesIn(dir.Path), (std::vector<std::string>{"SONG.KVL", "SONG.MOD"})) << c.Where;
    }
    // Only the end of the file is a truncation.
    TempDir dir;
    WriteFile(dir / "SONG.MOD", Bytes(source.begin(), source.begin() + second_body + 2000));
    const RunOutput cut = RunIn(dir.Path, {"SONG"});
    EXPECT_EQ(cut.Code, ConverterExit::Converted);
    EXPECT_EQ(cut.Lines.back(), TruncatedWarning);
}

}  // namespace
