// SPDX-License-Identifier: MIT
// The song model's slots, its pattern store and the last used pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/kvl_to_mod.h"
#include "kvl/kvl_writer.h"
#include "song/song_model.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_song.h"
#include "util/byte_order.h"

namespace {

void ExpectResetSlot(const SampleSlot& slot) {
    EXPECT_EQ(slot.Name.View(), std::string(22, ' '));
    EXPECT_EQ(slot.Reserved, 0);
    EXPECT_EQ(slot.Volume, 64);
    EXPECT_EQ(slot.SlotWord, 8448);
    EXPECT_EQ(slot.Length, 0u);
    EXPECT_EQ(slot.LoopStart, 0u);
    EXPECT_EQ(slot.LoopEnd, 0u);
    EXPECT_TRUE(slot.Body.empty());
}

TEST(SongModel, ResetSlotsEmptiesEverySlot) {
    TestSong song;
    const Bytes body(100, 1);
    for (std::size_t i : {0u, 30u, 62u}) {
        SampleSlot& slot = song.Model.Slots[i];
        slot.Name.Length = 3;
        slot.Reserved = 9;
        slot.SlotWord = 1;
        slot.Length = 100;
        slot.LoopStart = 10;
        slot.LoopEnd = 50;
        slot.Volume = 3;
        slot.Body = body;
    }
    ResetSlots(song.Model);
    for (const auto& slot : song.Model.Slots) {
        ExpectResetSlot(slot);
    }
}

TEST(SongModel, ClearPatternsMakesEveryCellEmpty) {
    TestSong song;
    std::memset(song.Model.Patterns, 0, PatternStoreSize);
    ClearPatterns(song.Model);
    for (std::size_t offset = 0; offset < PatternStoreSize; offset += 4) {
        ASSERT_EQ(GetLittleLong(song.Model.Patterns + offset), EmptyCell) << offset;
    }
}

TEST(OwnedSong, IsReadyWhenMadeAndGivesBackItsStoreWhenItGoes) {
    const std::size_t before = BlocksInUse();
    {
        OwnedSong song;
        ASSERT_TRUE(song.Ready());
        for (const auto& slot : song.Model.Slots) {
            ExpectResetSlot(slot);
        }
        EXPECT_FALSE(HoldsACell(song.Model.Patterns, PatternStoreSize));
    }
    EXPECT_EQ(BlocksInUse(), before);
    LimitBlockSize(PatternStoreSize - 1);
    const OwnedSong refused;
    LimitBlockSize(NoBlockLimit);
    EXPECT_FALSE(refused.Ready());
}

// One model serves any number of conversions: whatever an earlier song left in it (order entries
// past 128, slots above 31, a reserved byte, a slot word, more patterns, another channel count),
// the next song comes out as a fresh model makes it.
TEST(OwnedSong, ASongLoadedAfterAnotherComesOutAsFromAFreshModel) {
    ModBuilder next(4);
    next.Title = "next";
    next.SetOrders({0, 1});
    next.SetCell(1, 5, 2, {.Period = 428, .Instrument = 2, .Effect = 0xF, .Parameter = 6});
    next.SetSample(1, "bass", {1, 2, 3, 4});
    const Bytes next_bytes = next.Build();
    Bytes expected;
    {
        TestSong fresh;
        ASSERT_EQ(LoadBytes(fresh, next_bytes, 4).Status, LoadStatus::Loaded);
        expected = KvlBytes(fresh.Model);
    }

    ModBuilder long_song(4);
    long_song.SongLength = 200;
    for (std::size_t p = 0; p < 40; ++p) {
        long_song.Orders[p] = static_cast<std::uint8_t>(p);
        long_song.SetCell(p, 63, 3, {.Period = 856, .Instrument = 1});
    }
    for (std::size_t i = 0; i < 31; ++i) {
        long_song.SetSample(i, std::to_string(i), Bytes(64, static_cast<std::uint8_t>(i)));
    }
    KvlBuilder odd_slots(8);
    odd_slots.Orders[0] = 3;
    odd_slots.Orders[1] = 255;
    odd_slots.Orders[230] = 9;
    odd_slots.SetPatternCount(4);
    odd_slots.SetCell(3, 63, 7, {.Note = 12});
    odd_slots.SetSample(0, "lead", {0x80, 0x90}).Reserved = 7;
    odd_slots.Records[0].SlotWord = 1234;
    odd_slots.Records[40].Name = "above 31";
    odd_slots.Records[40].Volume = 3;

    TestSong after_mod;
    ASSERT_EQ(LoadBytes(after_mod, long_song.Build(), 4).Status, LoadStatus::Loaded);
    ASSERT_EQ(after_mod.Model.Orders[200], OrderEndMarker);
    ASSERT_EQ(LoadBytes(after_mod, next_bytes, 4).Status, LoadStatus::Loaded);
    EXPECT_EQ(KvlBytes(after_mod.Model), expected) << "after a MOD module";

    TestSong after_kvl;
    const Bytes kvl = odd_slots.Build();
    ModImage image;
    ASSERT_TRUE(ConvertKvlToMod(after_kvl.Model, kvl, kvl.size(), false, image).Converted());
    ASSERT_EQ(LoadBytes(after_kvl, next_bytes, 4).Status, LoadStatus::Loaded);
    EXPECT_EQ(KvlBytes(after_kvl.Model), expected) << "after a KVL module";
}

// A model that was never loaded has no channel count, and no pattern has a size in it: asking it
// for its patterns is a fault of the caller, stopped where it is made rather than divided by.
TEST(SongModelDeathTest, AnUnloadedModelHasNoPatternsToCount) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSong song;
    EXPECT_DEATH(static_cast<void>(LastUsedPattern(song.Model)),
                 "IsValidChannelCount\\(model.ChannelCount\\)");
    KvlImage image;
    EXPECT_DEATH(static_cast<void>(BuildKvlImage(song.Model, image)), "IsValidChannelCount");
}

TEST(LastUsedPattern, IsZeroForAFreshStoreAtEveryChannelCount) {
    for (std::uint16_t channels : {4, 6, 8}) {
        TestSong song;
        song.Model.ChannelCount = channels;
        EXPECT_EQ(LastUsedPattern(song.Model), 0) << channels;
    }
}

TEST(LastUsedPattern, FindsTheHighestPatternHoldingAnyCell) {
    struct Case {
        std::uint16_t Channels;
        std::size_t Pattern, Row, Channel;
    };
    const std::vector<Case> cases = {
        {4, 5, 63, 3}, {6, 5, 63, 5},  {8, 5, 63, 7},   // the last cell of pattern 5
        {4, 63, 0, 0}, {6, 41, 63, 5}, {8, 31, 63, 7},  // the last pattern that fits
        {4, 2, 0, 0},
    };
    for (const auto& c : cases) {
        TestSong song;
        song.Model.ChannelCount = c.Channels;
        // A lower pattern in use does not hide a higher one.
        PutLittleLong(song.Model.Patterns + CellOffset(c.Channels, 1, 0, 0), 0);
        PutLittleLong(song.Model.Patterns + CellOffset(c.Channels, c.Pattern, c.Row, c.Channel), 0);
        EXPECT_EQ(LastUsedPattern(song.Model), c.Pattern) << c.Channels << " channels";
    }
}

TEST(LastUsedPattern, ACellDifferingFromEmptyInOneByteCounts) {
    for (std::size_t byte = 0; byte < CellBytes; ++byte) {
        TestSong song;
        song.Model.ChannelCount = 4;
        song.Model.Patterns[CellOffset(4, 63, 63, 3) + byte] = EmptyCellByte - 1;
        EXPECT_EQ(LastUsedPattern(song.Model), 63) << "byte " << byte;
    }
}

TEST(LastUsedPattern, WithSixChannelsTheStoresLastKilobyteIsNotAPattern) {
    TestSong song;
    song.Model.ChannelCount = 6;
    ASSERT_EQ(PatternCapacity(6) * 64 * 6 * 4, PatternStoreSize - 1024);
    for (std::size_t offset = PatternStoreSize - 1024; offset < PatternStoreSize; offset += 4) {
        PutLittleLong(song.Model.Patterns + offset, 0);
    }
    EXPECT_EQ(LastUsedPattern(song.Model), 0);
}

}  // namespace
