// SPDX-License-Identifier: MIT
// Reading a MOD module into the song model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/mod_to_kvl.h"
#include "mod/cell_translation.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_song.h"
#include "util/sign_flip.h"

namespace {

// Checks how a MOD module becomes a song model, and what happens when the module is cut short or
// too large. Most tests build a module in memory, load it into a new song with LoadBytes and
// compare slots, order list and cells with values worked out by hand. Sample bodies are compared
// in unsigned form, where silence is 0x80. The last two tests go past the loader: one converts a
// short source while memory is limited, the other runs the sign flip over many lengths and starts.
std::vector<std::uint8_t> BodyOf(const SampleSlot& slot) {
    return UnsignedBody(slot);
}

TEST(LoadSource, TitleAndNamesArePaddedToTheirWidth) {
    ModBuilder module;
    module.Title = "HELLO";
    module.Samples[0].Name = "kick";
    // A name of the full 22 characters leaves no room for padding or a terminator.
    module.Samples[30].Name = std::string(22, 'z');
    module.Samples[3].Volume = 0xFF;  // kept, not limited
    TestSong song;
    const LoadResult loaded = LoadBytes(song, module.Build(), 4);
    EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
    EXPECT_FALSE(loaded.Truncated);
    EXPECT_EQ(song.Model.ChannelCount, 4);
    EXPECT_EQ(song.Model.Title.View(), "HELLO" + std::string(15, ' '));
    EXPECT_EQ(song.Model.Slots[0].Name.View(), "kick" + std::string(18, ' '));
    EXPECT_EQ(song.Model.Slots[30].Name.View(), std::string(22, 'z'));
    EXPECT_EQ(song.Model.Slots[1].Name.View(), std::string(22, ' '));
    EXPECT_EQ(song.Model.Slots[3].Volume, 0xFF);
    EXPECT_EQ(song.Model.Slots[31].Volume, 64);  // beyond the source's 31 slots
}

struct LoopCase {
    std::uint16_t LengthWords, LoopStartWords, LoopLengthWords;
    std::uint32_t Length, LoopStart, LoopEnd;
};

// The source counts in words, the model in bytes, so lengths and starts double. A loop length
// above 1 ends the loop at twice the sum of start and loop length, limited to the sample length:
// 100 + 50 words are 300 bytes, cut to 240. A loop length of 0 or 1 gives an end equal to the
// start. In the row with start 0xFFF0 the sum is 65,552 words; kept in 16 bits it would wrap to 16
// and put the end at 32 instead of 131070.
TEST(LoadSource, LengthsAndLoopsBecomeByteCountsWithTheLoopEndLimited) {
    const std::vector<LoopCase> cases = {
        {0x0100, 0x0010, 1, 512, 32, 32},  // loop length 1 is no loop
        {120, 100, 50, 240, 200, 240},     // loop end limited to the length
        {100, 200, 10, 200, 400, 200},     // loop start is not limited
        {100, 10, 0, 200, 20, 20},
        {0xFFFF, 0xFFF0, 0x0020, 131070, 131040, 131070},  // s + n passes 65,535 words
        {0xFFFF, 0, 0xFFFF, 131070, 0, 131070},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        ModBuilder module;
        ModSample& sample = module.Samples[7];
        sample.LengthWords = c.LengthWords;
        sample.LoopStartWords = c.LoopStartWords;
        sample.LoopLengthWords = c.LoopLengthWords;
        TestSong song;
        ASSERT_EQ(LoadBytes(song, module.Build(), 4).Status, LoadStatus::Loaded);
        const SampleSlot& slot = song.Model.Slots[7];
        EXPECT_EQ(slot.Length, c.Length) << c.LengthWords;
        EXPECT_EQ(slot.LoopStart, c.LoopStart) << c.LengthWords;
        EXPECT_EQ(slot.LoopEnd, c.LoopEnd) << c.LengthWords;
        EXPECT_EQ(slot.Body.size(), c.Length);
    }
}

// Bodies lie straight after the patterns, so a wrong pattern count would read them from the wrong
// place. The count is the highest order entry plus one, taken past the song length too: entries 0,
// 1, 7 give 8 patterns.
TEST(LoadSource, BodiesTurnUnsignedAndFollowThePatternsNamedByTheOrderList) {
    struct Case {
        std::vector<std::uint8_t> Orders;
        std::size_t PatternsUsed;
    };
    const std::vector<Case> cases = {
        {{0}, 1}, {{0, 1, 7}, 8},  // the 7 counts although the song is only 2 long
    };
    for (const auto& c : cases) {
        ModBuilder module;
        module.SetOrders(c.Orders);
        module.SongLength = 2;
        // The module stores just as many patterns as the loader should count, which also keeps the
        // load from being truncated.
        module.SetPatternCount(c.PatternsUsed);
        module.SetSample(0, "a", {0x00, 0x7F, 0x80, 0xFF});
        module.SetSample(1, "b", {0x01, 0x02});
        TestSong song;
        const LoadResult loaded = LoadBytes(song, module.Build(), 4);
        EXPECT_EQ(loaded.PatternsUsed, c.PatternsUsed);
        EXPECT_FALSE(loaded.Truncated);
        // Each byte moves by 128 modulo 256: 0x7F becomes 0xFF and 0x80 becomes 0x00.
        EXPECT_EQ(BodyOf(song.Model.Slots[0]), (std::vector<std::uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
        EXPECT_EQ(BodyOf(song.Model.Slots[1]), (std::vector<std::uint8_t>{0x81, 0x82}));
    }
}

// The marker 255 overwrites the entry whose index is the song length, and the source's later
// entries stay. With length 0 and orders 3, 1 the list therefore begins 255, 1.
TEST(LoadSource, TheSongLengthPlacesTheEndMarker) {
    struct Case {
        std::uint8_t SongLength;
        std::vector<std::uint8_t> Orders;
        std::vector<std::uint8_t> Expected;  // the first entries of the order list
    };
    std::vector<std::uint8_t> all(128);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i % 4);
    }
    std::vector<std::uint8_t> allMarked = all;
    // With all 128 entries in use the marker goes to index 128, one past the source's list.
    allMarked.push_back(255);
    const std::vector<Case> cases = {
        {2, {0, 1, 7, 0}, {0, 1, 255, 0, 0}},
        {0, {3, 1}, {255, 1, 0}},
        {128, all, allMarked},
    };
    for (const auto& c : cases) {
        ModBuilder module;
        module.SetOrders(c.Orders);
        module.SongLength = c.SongLength;
        module.SetPatternCount(8);
        TestSong song;
        LoadBytes(song, module.Build(), 4);
        const std::vector<std::uint8_t> head(song.Model.Orders.begin(),
                                             song.Model.Orders.begin() + c.Expected.size());
        EXPECT_EQ(head, c.Expected) << int{c.SongLength};
        // The scan starts at 129 because index 128 may hold the marker; a MOD order list has
        // nothing for the entries from there on.
        for (std::size_t i = std::max<std::size_t>(c.Expected.size(), 129); i < 256; ++i) {
            EXPECT_EQ(song.Model.Orders[i], 0) << i;
        }
    }
    // A song length beyond the 128 entries still only marks its own entry.
    ModBuilder module;
    module.SongLength = 200;
    TestSong song;
    LoadBytes(song, module.Build(), 4);
    EXPECT_EQ(song.Model.Orders[200], 255);
    // Limiting the length to 128 would have put the marker here.
    EXPECT_EQ(song.Model.Orders[128], 0);
}

// The two cells set are the first and the last of the three patterns read, so a wrong row or
// pattern size at any channel count would misplace the last one.
TEST(LoadSource, EveryCellReadIsTranslatedInPlaceAtEveryChannelCount) {
    for (std::uint16_t channels : {4, 6, 8}) {
        ModBuilder module(channels);
        module.SetOrders({0, 2});
        const ModCell first{.Period = 856, .Instrument = 18, .Effect = 0xC, .Parameter = 15};
        const ModCell last{.Period = 428, .Instrument = 1, .Effect = 0xF, .Parameter = 6};
        module.SetCell(0, 0, 0, first);
        module.SetCell(2, 63, channels - 1u, last);
        TestSong song;
        ASSERT_EQ(LoadBytes(song, module.Build(), channels).PatternsUsed, 3u);
        // The low bits 0x44C are 17 * 64 + 12: instrument 18 counted from 0, and note 12 for
        // period 856. The other word ends in 0x018, which is instrument 0 and note 24 for period
        // 428.
        EXPECT_EQ(song.Cell(0, 0, 0), 0xFFF1E44Cu) << channels;
        EXPECT_EQ(song.Cell(2, 63, channels - 1u), 0x060FE018u) << channels;
        EXPECT_EQ(song.Cell(1, 10, 1), EmptyCell) << channels;  // zero source cell
        EXPECT_EQ(song.Cell(3, 0, 0), EmptyCell) << channels;   // never read
    }
}

TEST(LoadSource, ACutInsideThePatternsLeavesTheUnreadCellsEmptyAndTheBodiesSilent) {
    ModBuilder module;
    module.SetOrders({0, 1});
    for (std::size_t row = 0; row < 64; ++row) {
        for (std::size_t channel = 0; channel < 4; ++channel) {
            // Every cell of pattern 1 is filled, so one that comes out empty was not taken from
            // the source.
            module.SetCell(1, row, channel, {.Period = 428, .Instrument = 2});
        }
    }
    module.SetSample(0, "", std::vector<std::uint8_t>(64, 0x11));
    Bytes source = module.Build();
    // Pattern 1, row 0: channel 0 whole, channel 1 cut after two of its bytes.
    source.resize(1084 + 1024 + 4 + 2);
    TestSong song;
    const LoadResult loaded = LoadBytes(song, source, 4);
    EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
    EXPECT_TRUE(loaded.Truncated);
    EXPECT_EQ(UnpackCell(song.Cell(1, 0, 0)), (CellFields{.Note = 24, .Instrument = 1}));
    // The two bytes that were left of this cell are dropped, not translated as half a cell.
    EXPECT_EQ(song.Cell(1, 0, 1), EmptyCell);
    EXPECT_EQ(song.Cell(1, 0, 2), EmptyCell);
    EXPECT_EQ(song.Cell(1, 63, 3), EmptyCell);
    const SampleSlot& slot = song.Model.Slots[0];
    EXPECT_EQ(slot.Length, 64u);  // as declared
    // The cut comes before the bodies, so none of the 0x11 bytes is there to read, yet the slot
    // still gets a body of its full declared length.
    EXPECT_EQ(BodyOf(slot), std::vector<std::uint8_t>(64, 0x80));
}

TEST(LoadSource, ACutInsideABodyFillsTheRestOfItAndTheLaterBodiesWithSilence) {
    ModBuilder module;
    module.SetSample(0, "", std::vector<std::uint8_t>(10, 0x01));
    module.SetSample(1, "", std::vector<std::uint8_t>(6, 0x02));
    Bytes source = module.Build();
    // Seven of the first body's ten bytes remain, and none of the second's six. The first must
    // come out as seven times 0x81 and three times 0x80.
    source.resize(module.BodiesOffset() + 7);
    TestSong song;
    const LoadResult loaded = LoadBytes(song, source, 4);
    EXPECT_TRUE(loaded.Truncated);
    std::vector<std::uint8_t> first(10, 0x80);
    std::fill_n(first.begin(), 7, 0x81);
    EXPECT_EQ(BodyOf(song.Model.Slots[0]), first);
    EXPECT_EQ(BodyOf(song.Model.Slots[1]), std::vector<std::uint8_t>(6, 0x80));
}

// The store fits 256 / channels patterns, rounded down: 64, 42 or 32. Entry numbers start at 0, so
// with six channels entry 41 still fits and 42 is refused.
TEST(LoadSource, MorePatternsThanTheStoreHoldsReadsNothingIntoIt) {
    struct Case {
        std::uint16_t Channels;
        std::uint8_t Highest;  // order entry
        LoadStatus Expected;
    };
    const std::vector<Case> cases = {
        {4, 63, LoadStatus::Loaded},           {4, 64, LoadStatus::TooManyPatterns},
        {6, 41, LoadStatus::Loaded},           {6, 42, LoadStatus::TooManyPatterns},
        {8, 31, LoadStatus::Loaded},           {8, 32, LoadStatus::TooManyPatterns},
        {8, 255, LoadStatus::TooManyPatterns},
    };
    for (const auto& c : cases) {
        ModBuilder module(c.Channels);
        module.SetOrders({0, c.Highest});
        module.SetPatternCount(std::size_t{c.Highest} + 1);
        for (std::size_t p = 0; p <= c.Highest; ++p) {
            // A note in each pattern's first cell makes any write to the store visible, and shows
            // that the last pattern that fits is really read.
            module.SetCell(p, 0, 0, {.Period = 428});
        }
        module.SetSample(0, "", {1, 2});
        TestSong song;
        // Counted once the song exists, so its own blocks are included and a refused load must add
        // none that stays.
        const std::size_t blocks = BlocksInUse();
        const LoadResult loaded = LoadBytes(song, module.Build(), c.Channels);
        EXPECT_EQ(loaded.Status, c.Expected) << c.Channels << " " << int{c.Highest};
        // Both counts are reported for a refused load as well as for a good one.
        EXPECT_EQ(loaded.PatternsUsed, c.Highest + 1u);
        EXPECT_EQ(loaded.PatternsFit, 256u / c.Channels);
        EXPECT_FALSE(loaded.Truncated);
        if (c.Expected == LoadStatus::TooManyPatterns) {
            EXPECT_EQ(song.Cell(0, 0, 0), EmptyCell);
            EXPECT_EQ(BlocksInUse(), blocks);
        } else {
            EXPECT_NE(song.Cell(c.Highest, 0, 0), EmptyCell);
            EXPECT_EQ(BodyOf(song.Model.Slots[0]), (std::vector<std::uint8_t>{0x81, 0x82}));
        }
    }
}

// A short source's missing bytes go out as silence from a block of its own, as long as the longest
// gap: where that block cannot be had, the conversion is out of memory and leaves nothing to write.
TEST(ConvertModToKvl, SilenceThatCannotBeHadForAShortSourceIsOutOfMemory) {
    ModBuilder module;
    module.SetSample(0, "", std::vector<std::uint8_t>(2000, 0));
    module.SetSample(1, "", std::vector<std::uint8_t>(500, 0));
    Bytes source = module.Build();
    // The gaps are 1900 bytes in the first body and 500 in the second. The silence block must
    // cover the longer one, which is over the limit of 1024 set below; 500 alone would have
    // fitted.
    source.resize(module.BodiesOffset() + 100);
    // Taken before the song and the image are made, so that the count after the inner scope shows
    // whether both gave back all they held.
    const std::size_t blocks = BlocksInUse();
    {
        TestSong song;
        KvlImage image;
        LimitBlockSize(1024);
        const ConversionReport report = ConvertModToKvl(song.Model, source, false, image);
        LimitBlockSize(NoBlockLimit);
        EXPECT_EQ(report.Status, ConversionStatus::OutOfMemory);
        EXPECT_EQ(report.Message, "Not enough memory.");
        EXPECT_EQ(image.File.PieceCount, 0u);
        // The same song and image are used again: a conversion that ran out of memory must leave
        // both fit for the next one.
        const ConversionReport again = ConvertModToKvl(song.Model, source, false, image);
        EXPECT_EQ(again.Status, ConversionStatus::Converted);
        EXPECT_TRUE(again.Truncated);
        EXPECT_EQ(image.Silence != nullptr, true);
    }
    EXPECT_EQ(BlocksInUse(), blocks);
}

// The flip goes in vector chunks with a byte-wise tail, and may be a build for the processor at
// hand: every length around the chunk sizes, from every start within a vector, flips exactly
// the bytes it is given.
TEST(FlipSign, EveryLengthFromEveryStartFlipsItsBytesAndNoOthers) {
    // The longest run is 454 bytes, three chunks of 128 and a tail of 70. The guards leave at
    // least 8 untouched bytes before a run and 40 after it, where a write out of bounds would
    // show.
    constexpr std::size_t Guard = 40, LongestRun = 3 * 128 + 70;
    std::vector<std::uint8_t> original(Guard + LongestRun + Guard);
    for (std::size_t i = 0; i < original.size(); ++i) {
        // As 37 is odd, any 256 bytes in a row hold every value once, so a byte taken from a
        // neighbouring place would not match.
        original[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    // Starts 8 to 40 take in every offset within a 32-byte vector.
    for (std::size_t start = Guard - 32; start <= Guard; ++start) {
        // Count 0 is included and must change nothing.
        for (std::size_t count = 0; count <= LongestRun; ++count) {
            std::vector<std::uint8_t> expected = original;
            for (std::size_t i = start; i < start + count; ++i) {
                expected[i] = static_cast<std::uint8_t>(original[i] - 128);
            }
            std::vector<std::uint8_t> bytes = original;
            FlipSign(bytes.data() + start, count);
            ASSERT_EQ(bytes, expected) << "start " << start << ", count " << count;
            // The target begins as a copy of the source, so bytes outside the run must stay
            // unflipped, and a byte missed inside it keeps its old value and fails the comparison.
            std::vector<std::uint8_t> copied = original;
            FlipSignInto(copied.data() + start, original.data() + start, count);
            ASSERT_EQ(copied, expected) << "copied: start " << start << ", count " << count;
        }
    }
}

}  // namespace
