// The fourth law of the way back: what kvl2mod cannot take leaves the disk as it was. Every
// reason the KVL reader gives, each song no MOD module can hold, every read that fails: one line
// on standard error, no target, no temporary file, and an existing target byte for byte as it
// was. The writes that fail are the same for both converters: target_file_test.cpp and
// target_file_posix_test.cpp run them over both.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/host_facts.h"
#include "tests/support/kvl_builder.h"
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

// A sound KVL module of 5,249 bytes: two stored patterns and a body of four bytes.
Bytes SoundKvl() {
    ModBuilder module;
    module.SetOrders({0, 1});
    module.SetCell(1, 2, 3, {.Period = 428, .Instrument = 1});
    module.SetSample(0, "s", {1, 2, 3, 4});
    return VeldranOf(module.Build()).value();
}

TEST(Kvl2ModRefusal, EveryReasonOfTheKvlReaderIsExitThree) {
    struct Damage {
        const char* Label;
        void (*Apply)(Bytes&);
        const char* Reason;
    };
    const std::vector<Damage> damages = {
        {"signature", [](Bytes& b) { b[1] = 'X'; }, "the signature is not \"KV\""},
        {"short", [](Bytes& b) { b.resize(3196); },
         "the file has 3196 bytes, fewer than the 3197 of its header and sample table"},
        {"empty", [](Bytes& b) { b.clear(); },
         "the file has 0 bytes, fewer than the 3197 of its header and sample table"},
        {"channels", [](Bytes& b) { b[36] = 5; }, "the channel count is 5, not 4, 6 or 8"},
        {"no patterns", [](Bytes& b) { b[34] = 0; },
         "the stored pattern count is 0, not 1 to 64 for 4 channels"},
        {"too many for 6", [](Bytes& b) { b[36] = 6, b[34] = 43; },
         "the stored pattern count is 43, not 1 to 42 for 6 channels"},
        {"title length", [](Bytes& b) { b[4] = 30; }, "the title's length byte is 30, above 29"},
        {"name length", [](Bytes& b) { b[299 + 46 * 62] = 200; },
         "the name of sample 63 has length byte 200, above 29"},
        {"one byte more", [](Bytes& b) { b.push_back(0); },
         "the file has 5250 bytes where its header makes 5249"},
        {"one byte less", [](Bytes& b) { b.pop_back(); },
         "the file has 5248 bytes where its header makes 5249"},
        {"a length of 4 GB", [](Bytes& b) { b[299 + 46 * 5 + 37] = 0xFF; },
         "the file has 5249 bytes where its header makes 4278195329"},
    };
    const Bytes sound = SoundKvl();
    ASSERT_EQ(sound.size(), 5249u);
    for (const Damage& damage : damages) {
        Bytes file = sound;
        damage.Apply(file);
        ExpectRefusal(file, Kvl2ModExit::NotSound,
                      std::string("kvl2mod: SONG.KVL is not a sound KVL module: ") + damage.Reason,
                      damage.Label);
    }
}

// The refusals come from the header alone: with no block larger than the store to be had, a run
// that allocated for the sample would end with exit code 6.
TEST(Kvl2ModRefusal, WhatNoModModuleHoldsIsExitFourBeforeAnyBodyIsAllocated) {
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
        LimitBlockSize(65536);
        ExpectRefusal(kvl.Build(), Kvl2ModExit::NotHeld,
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

}  // namespace
