// SPDX-License-Identifier: MIT
// The song model's slots, its pattern store and the last used pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/kvl_to_mod.h"
#include "convert/mod_to_kvl.h"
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

// A new model's store is not cleared: whatever the system hands out, the first song comes out as
// from a cleared store, either way, also a short one whose cells end inside a pattern.
TEST(OwnedSong, ANewStoreHoldingAnythingConvertsAsAClearedOne) {
    ModBuilder mod(4);
    mod.SetOrders({0, 2});
    mod.SetCell(1, 7, 3, {.Period = 428, .Instrument = 1});
    const Bytes whole = mod.Build();
    const Bytes cut(whole.begin(), whole.begin() + ModBuilder::HeaderBytes + 1024 + 300);
    KvlBuilder kvl(6);
    kvl.SetPatternCount(2);
    kvl.SetCell(0, 3, 5, {.Note = 24});
    kvl.Orders[1] = 7;  // named, not stored: the way back writes it as an empty pattern
    kvl.Orders[2] = 255;
    const Bytes kvl_bytes = kvl.Build();
    for (const std::uint8_t held : {0x00, 0x5A}) {
        for (const Bytes* source : {&whole, &cut}) {
            TestSong cleared;
            KvlImage expected;
            ASSERT_TRUE(ConvertModToKvl(cleared.Model, *source, false, expected).Converted());
            OwnedSong fresh;
            std::memset(fresh.Model.Patterns, held, PatternStoreSize);
            KvlImage image;
            ASSERT_TRUE(ConvertModToKvl(fresh.Model, *source, false, image).Converted());
            EXPECT_EQ(GatheredBytes(image.File), GatheredBytes(expected.File))
                << int{held} << ", " << source->size() << " bytes";
        }
        TestSong cleared;
        ModImage expected;
        ASSERT_TRUE(ConvertKvlToMod(cleared.Model, kvl_bytes, kvl_bytes.size(), false, expected)
                        .Converted());
        OwnedSong fresh;
        std::memset(fresh.Model.Patterns, held, PatternStoreSize);
        ModImage image;
        ASSERT_TRUE(
            ConvertKvlToMod(fresh.Model, kvl_bytes, kvl_bytes.size(), false, image).Converted());
        EXPECT_EQ(GatheredBytes(image.File), GatheredBytes(expected.File)) << int{held};
    }
}

// The last used pattern as the rule states it, from nothing but the store: every cell of every
// pattern that fits, scanned upwards, the last pattern holding a cell other than EmptyCell kept.
std::size_t LastPatternByFullScan(const SongModel& model) {
    const std::size_t channels = model.ChannelCount;
    const std::size_t patterns = PatternStoreSize / (RowsPerPattern * channels * CellBytes);
    std::size_t last = 0;
    for (std::size_t p = 0; p < patterns; ++p) {
        for (std::size_t r = 0; r < RowsPerPattern; ++r) {
            for (std::size_t c = 0; c < channels; ++c) {
                if (GetLittleLong(model.Patterns + CellOffset(channels, p, r, c)) != EmptyCell) {
                    last = p;
                }
            }
        }
    }
    return last;
}

// The last used pattern is looked for only in what the loads have written. One model takes song
// after song of every shape (each channel count, each number of patterns read, the pattern in use
// low, in the middle or last, or none; whole, or cut inside a cell, inside a pattern), each way in
// turn, so that what it has written grows and shrinks and the way back writes empty patterns above
// the stored ones: after every load the answer is the full scan's, and so the store above what the
// load filled holds nothing but EmptyCell.
TEST(LastUsedPattern, FromWhatTheStoreHasWrittenIsTheFullScansForEveryShape) {
    OwnedSong song;
    std::memset(song.Model.Patterns, 0, PatternStoreSize);
    std::size_t loads = 0;
    for (const std::uint16_t channels : {4, 6, 8}) {
        const std::size_t fit = PatternCapacity(channels);
        for (std::size_t read = 1; read <= fit; ++read) {
            for (const std::size_t used : {std::size_t{0}, std::size_t{1}, read / 2, read}) {
                ModBuilder mod(channels);
                mod.SetPatternCount(read);
                mod.Orders[0] = static_cast<std::uint8_t>(read - 1);
                if (used != 0) {  // its first and its last cell: a cut keeps the first
                    mod.SetCell(used - 1, 0, 0, {.Period = 856, .Instrument = 1});
                    mod.SetCell(used - 1, 63, channels - 1, {.Period = 856, .Instrument = 1});
                }
                const Bytes whole = mod.Build();
                const std::size_t cut_in_cell = whole.size() - 2;
                const std::size_t cut_in_pattern = whole.size() - mod.PatternBytes() / 2;
                for (const std::size_t size : {whole.size(), cut_in_cell, cut_in_pattern}) {
                    const Bytes source(whole.begin(), whole.begin() + size);
                    KvlImage kvl;
                    ASSERT_TRUE(ConvertModToKvl(song.Model, source, false, kvl).Converted());
                    ++loads;
                    ASSERT_EQ(LastUsedPattern(song.Model), LastPatternByFullScan(song.Model))
                        << channels << " channels, " << read << " patterns read, " << used
                        << " used, " << size << " bytes";
                }
                // The way back of a song of `read` stored patterns whose order list names one
                // more, which goes out empty, written into the store; then of one whose entries
                // name only pattern 0, so that the stored patterns above it stay as they are.
                KvlBuilder named_above(channels);
                named_above.SetPatternCount(read);
                named_above.Orders[0] = static_cast<std::uint8_t>(std::min(read, fit - 1));
                KvlBuilder unnamed(channels);
                unnamed.SetPatternCount(read);
                unnamed.SetCell(read / 2, 5, 0, {.Note = 12});
                unnamed.Orders[1] = 0;
                unnamed.Orders[200] = 255;
                for (const KvlBuilder* back : {&named_above, &unnamed}) {
                    const Bytes back_bytes = back->Build();
                    ModImage image;
                    ASSERT_TRUE(
                        ConvertKvlToMod(song.Model, back_bytes, back_bytes.size(), false, image)
                            .Converted());
                }
            }
        }
    }
    EXPECT_EQ(loads, 3u * 4u * (64 + 42 + 32));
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
