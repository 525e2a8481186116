// The song model's slots, its pattern store and the last used pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "song/song_model.h"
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
    EXPECT_EQ(slot.Body, nullptr);
}

TEST(SongModel, ResetSlotsGivesBackEachBodyOnceAndEmptiesEverySlot) {
    TestSong song;
    const std::size_t before = BlocksInUse();
    for (std::size_t i : {0u, 30u, 62u}) {
        SampleSlot& slot = song.Model.Slots[i];
        slot.Length = 100;
        slot.LoopEnd = 50;
        slot.Volume = 3;
        slot.Body = AllocBlock(100);
    }
    EXPECT_EQ(BlocksInUse(), before + 3);
    ResetSlots(song.Model);
    ResetSlots(song.Model);  // a second reset has nothing left to give back
    EXPECT_EQ(BlocksInUse(), before);
    for (const auto& slot : song.Model.Slots) {
        ExpectResetSlot(slot);
    }
}

TEST(SongModel, ReleaseBodiesKeepsTheOtherFields) {
    TestSong song;
    SampleSlot& slot = song.Model.Slots[4];
    slot.Length = 32;
    slot.Body = AllocBlock(32);
    ReleaseBodies(song.Model);
    EXPECT_EQ(slot.Body, nullptr);
    EXPECT_EQ(slot.Length, 32u);
}

TEST(SongModel, ClearPatternsMakesEveryCellEmpty) {
    TestSong song;
    std::memset(song.Model.Patterns, 0, PatternStoreSize);
    ClearPatterns(song.Model);
    for (std::size_t offset = 0; offset < PatternStoreSize; offset += 4) {
        ASSERT_EQ(GetLittleLong(song.Model.Patterns + offset), EmptyCell) << offset;
    }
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
