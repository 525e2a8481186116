// SPDX-License-Identifier: MIT
// The fourth law of the way back: what kvl2mod cannot take leaves the disk as it was. Every
// reason the KVL reader gives, each song no MOD module can hold, every read that fails: one line
// on standard error, no target, no temporary file, and an existing target byte for byte as it
// was. The writes that fail are the same for both converters: target_file_test.cpp and
// target_file_posix_test.cpp run them over both.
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

#include "host/file_io.h"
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

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
const Bytes OldTarget = {'o', 'l', 'd'};

// Runs kvl2mod on `kvl` as SONG.KVL beside an old SONG.MOD, and checks that the run failed with
// `code` and `complaint` and left both files as they were and no other.
void ExpectRefusal(const Bytes& kvl, ConverterExit code, const std::string& complaint,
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
        ExpectRefusal(file, ConverterExit::NotAModule,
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
        ExpectRefusal(file, ConverterExit::DoesNotFit,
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
        ExpectRefusal(bytes, ConverterExit::CannotRead,
                      "kvl2mod: cannot read SONG.KVL: " + FailingDiskText(),
                      "a fault at " + std::to_string(offset));
        InjectReadFault(NoReadFault, 0);
    }
}

}  // namespace
