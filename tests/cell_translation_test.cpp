// SPDX-License-Identifier: MIT
// One MOD cell into one packed cell and back: notes, instruments, the volume field and effects.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "mod/cell_translation.h"
#include "tests/support/cell_rules.h"
#include "tests/support/mod_builder.h"
#include "util/byte_order.h"

namespace {

// Takes the four bytes in the order a module stores them. SwapLong makes them the one word
// TranslateCell reads, so a case can be written as it looks in a hex dump.
PackedCell TranslateBytes(std::array<std::uint8_t, 4> bytes) {
    return TranslateCell(SwapLong(bytes.data()));
}

// Goes through EncodeModCell, so a case names only the fields it is about. A field left out counts
// as 0, which comes out as no note, no instrument or no effect.
PackedCell Translate(const ModCell& cell) {
    return TranslateBytes(EncodeModCell(cell));
}

// The packed cell as it lies in memory, lowest byte first: 0xFFF1E44C is stored as 4C E4 F1 FF.
std::array<std::uint8_t, 4> Stored(PackedCell cell) {
    std::array<std::uint8_t, 4> bytes;
    PutLittleLong(bytes.data(), cell);
    return bytes;
}

// One cell expected twice, as a value and as stored bytes, so that a wrong byte order shows even
// where the value is right.
struct ByteCase {
    std::array<std::uint8_t, 4> Source;
    PackedCell Expected;
    std::array<std::uint8_t, 4> ExpectedStored;
};

// The first case traced: 13 58 2C 0F holds period 0x358 = 856, which is note 12, and instrument
// 0x12 = 18, stored as 17. Effect C with 0x0F becomes volume 15 and leaves code 15 and parameter
// 255. So 12 | 17 << 6 | 15 << 13 | 15 << 20 | 255 << 24 is 0xFFF1E44C.
TEST(TranslateCell, TheWorkedExamples) {
    const std::vector<ByteCase> cases = {
        // period 856, instrument 18, set volume 15
        {{0x13, 0x58, 0x2C, 0x0F}, 0xFFF1E44C, {0x4C, 0xE4, 0xF1, 0xFF}},
        // period 428, instrument 1, set speed 6
        {{0x01, 0xAC, 0x1F, 0x06}, 0x060FE018, {0x18, 0xE0, 0x0F, 0x06}},
        // pattern break to row 16: the row is dropped
        {{0x00, 0x00, 0x0D, 0x10}, 0x002FFFFF, {0xFF, 0xFF, 0x2F, 0x00}},
        // nothing at all
        {{0x00, 0x00, 0x00, 0x00}, EmptyCell, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        const PackedCell cell = TranslateBytes(c.Source);
        EXPECT_EQ(cell, c.Expected) << std::hex << SwapLong(c.Source.data());
        EXPECT_EQ(Stored(cell), c.ExpectedStored);
    }
    // Set volume moves wholly into the volume field: 0x40 gives volume 64, and the code and
    // parameter read as if there were no effect.
    EXPECT_EQ(
        UnpackCell(TranslateBytes({0x00, 0x00, 0x0C, 0x40})),
        (CellFields{.Note = 63, .Instrument = 127, .Volume = 64, .Code = 15, .Parameter = 255}));
    // period 4095, instrument 5
    EXPECT_EQ(UnpackCell(Translate({.Period = 4095, .Instrument = 5})),
              (CellFields{.Note = 63, .Instrument = 4}));
}

// The note is the last table index whose period is not below the one given: 850 lies under entry
// 12 (856) and above entry 13, so it is 12, while 857 falls back to 11. Period 0 and those above
// 1712, the first entry, give 63, no note. That 321 gives 29 and 322 gives 28 fixes entry 29 at
// exactly 321.
TEST(TranslateCell, PeriodsTakeTheTableEntryWithTheLargerPeriod) {
    const std::vector<std::pair<std::uint16_t, std::uint8_t>> cases = {
        {0, 63},   {1, 59},   {57, 59},  {58, 58},   {850, 12},  {855, 12}, {856, 12}, {857, 11},
        {907, 11}, {908, 10}, {1712, 0}, {1713, 63}, {4095, 63}, {320, 29}, {321, 29}, {322, 28},
        {229, 35}, {228, 35}, {226, 35}, {215, 35},  {214, 36},  {339, 28},
    };
    for (const auto& [period, note] : cases) {
        EXPECT_EQ(UnpackCell(Translate({.Period = period})).Note, note) << period;
    }
    // An exact table period must give its own index, which also needs the entries to be distinct.
    for (std::size_t index = 0; index < PeriodTable.size(); ++index) {
        EXPECT_EQ(UnpackCell(Translate({.Period = PeriodTable[index]})).Note, index);
    }
}

TEST(TranslateCell, EveryPeriodTakesTheNoteOfTheTableWalk) {
    for (std::uint16_t period = 0; period < 4096; ++period) {
        ASSERT_EQ(UnpackCell(Translate({.Period = period})).Note, NoteOfPeriod(period)) << period;
    }
}

// The result is the source less one, cut to seven bits. 0 wraps to 127, no instrument, and so does
// 128; 129 comes out as 0, the same as instrument 1.
TEST(TranslateCell, InstrumentsBecomeZeroBasedInSevenBits) {
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> cases = {
        {0, 127},   {1, 0},     {18, 17}, {31, 30},   {32, 31},
        {127, 126}, {128, 127}, {129, 0}, {255, 126},
    };
    for (const auto& [source, expected] : cases) {
        // The cast makes a failure print a number; a stream writes a uint8_t as a character.
        EXPECT_EQ(UnpackCell(Translate({.Instrument = source})).Instrument, expected)
            << int{source};
    }
}

// The order matters: 0x80 masked with 0x7F is 0, whereas limiting first would make it 64. 0xC0
// becomes 0x40 = 64, and 0xFF becomes 0x7F, then 64.
TEST(TranslateCell, SetVolumeIsMaskedThenLimited) {
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> cases = {
        {0x00, 0},  {0x20, 32}, {0x3F, 63}, {0x40, 64}, {0x41, 64}, {0x50, 64},
        {0x7F, 64}, {0x80, 0},  {0xA0, 32}, {0xC0, 64}, {0xFF, 64},
    };
    for (const auto& [parameter, volume] : cases) {
        const CellFields fields = UnpackCell(Translate({.Effect = 0xC, .Parameter = parameter}));
        EXPECT_EQ(fields.Volume, volume) << int{parameter};
        EXPECT_EQ(fields.Code, NoEffect);
        EXPECT_EQ(fields.Parameter, NoParameter);
    }
}

// 0x37 is 55: not zero, so effect 0 counts as an effect, and below 64, so set volume passes it on
// unlimited.
TEST(TranslateCell, EveryModEffectNumber) {
    for (std::uint8_t effect = 0; effect < EffectRules.size(); ++effect) {
        const EffectRule rule = EffectRules[effect];
        const CellFields fields = UnpackCell(Translate({.Effect = effect, .Parameter = 0x37}));
        EXPECT_EQ(fields.Code, rule.Code) << int{effect};
        // Three outcomes: the parameter is kept, a pattern break (0xD) loses its row but still
        // carries 0, and the rest have none.
        const std::uint8_t parameter = rule.KeepsParameter ? 0x37 : effect == 0xD ? 0 : NoParameter;
        EXPECT_EQ(fields.Parameter, parameter) << int{effect};
        EXPECT_EQ(fields.Volume, effect == 0xC ? 0x37 : NoVolume) << int{effect};
        EXPECT_EQ(fields.Note, NoNote);
        EXPECT_EQ(fields.Instrument, NoInstrument);
    }
}

// Effect 0 with parameter 0 is what an empty MOD cell holds, so it must not become an effect. Code
// 0 is a real one (set speed), which is why no effect is 15 and not 0.
TEST(TranslateCell, ArpeggioWithParameterZeroIsNoEffectButParameterZeroElsewhereIsKept) {
    EXPECT_EQ(Translate({.Effect = 0x0, .Parameter = 0}), EmptyCell);
    EXPECT_EQ(UnpackCell(Translate({.Effect = 0x0, .Parameter = 1})).Code, 6);
    const CellFields speed = UnpackCell(Translate({.Effect = 0xF, .Parameter = 0}));
    EXPECT_EQ(speed.Code, 0);
    EXPECT_EQ(speed.Parameter, 0);
    const CellFields slide = UnpackCell(Translate({.Effect = 0xA, .Parameter = 0}));
    EXPECT_EQ(slide.Code, 11);
    EXPECT_EQ(slide.Parameter, 0);
}

// The tables of the way back are built from its rules; every volume, code and parameter, and
// every note and instrument, goes through both alike.
TEST(TranslateCellBack, TheTablesEqualTheRulesForEveryField) {
    // The index has 19 bits: volume in the low 7, code in the next 4, parameter in the top 8, so
    // these three meet in every combination. Note and instrument reuse the low 13 bits: each pair
    // of them occurs, but not with every volume, code and parameter. Index 2437 gives volume 5,
    // code 3, parameter 1, note 5 and instrument 38.
    for (std::uint32_t index = 0; index < 128 * 16 * 256; ++index) {
        const CellFields fields{.Note = static_cast<std::uint8_t>(index % 64),
                                .Instrument = static_cast<std::uint8_t>(index / 64 % 128),
                                .Volume = static_cast<std::uint8_t>(index % 128),
                                .Code = static_cast<std::uint8_t>(index / 128 % 16),
                                .Parameter = static_cast<std::uint8_t>(index / 2048)};
        ASSERT_EQ(TranslateCellBack(PackCell(fields)), JoinModCell(CellBackOf(fields).Cell))
            << std::hex << PackCell(fields);
    }
}

// The same for what a cell loses on the way back.
TEST(CellBackLosses, TheTablesEqualTheRulesForEveryField) {
    for (std::uint32_t index = 0; index < 128 * 16 * 256; ++index) {
        const CellFields fields{.Note = static_cast<std::uint8_t>(index % 64),
                                .Instrument = static_cast<std::uint8_t>(index / 64 % 128),
                                .Volume = static_cast<std::uint8_t>(index % 128),
                                .Code = static_cast<std::uint8_t>(index / 128 % 16),
                                .Parameter = static_cast<std::uint8_t>(index / 2048)};
        ASSERT_EQ(CellBackLosses(PackCell(fields)), CellBackOf(fields).Losses)
            << std::hex << PackCell(fields);
    }
}

// Whatever TranslateCell makes comes back to itself through the way back, field by field: every
// period, every instrument, every effect with every parameter.
TEST(TranslateCellBack, EveryTranslatedCellComesBackToItself) {
    // Packed cells are compared, not MOD words, since several words make the same cell: periods
    // 850 and 856 are both note 12, so the source word itself need not come back.
    const auto round_trip = [](std::uint32_t source) {
        const PackedCell cell = TranslateCell(source);
        EXPECT_EQ(CellBackOf(UnpackCell(cell)).Losses, NoCellLoss) << std::hex << source;
        return TranslateCell(TranslateCellBack(cell)) == cell;
    };
    // Each loop varies one part and leaves the others 0, which takes some thousands of cells in
    // place of every 32-bit word.
    for (std::uint16_t period = 0; period < 4096; ++period) {
        ASSERT_TRUE(round_trip(JoinModCell({.Period = period}))) << period;
    }
    for (unsigned instrument = 0; instrument < 256; ++instrument) {
        const auto value = static_cast<std::uint8_t>(instrument);
        ASSERT_TRUE(round_trip(JoinModCell({.Instrument = value}))) << instrument;
    }
    // The index is the effect's 12 bits: 0xC40 is effect 0xC with parameter 0x40, the cast keeping
    // the low byte.
    for (unsigned effect = 0; effect < 16 * 256; ++effect) {
        ASSERT_TRUE(round_trip(JoinModCell({.Effect = static_cast<std::uint8_t>(effect >> 8),
                                            .Parameter = static_cast<std::uint8_t>(effect)})))
            << std::hex << effect;
    }
}

TEST(PackedCell, FieldsLandInTheirBitsAndComeBackOut) {
    const CellFields fields{
        .Note = 0x2A, .Instrument = 0x55, .Volume = 0x33, .Code = 0x9, .Parameter = 0xC3};
    const PackedCell cell = PackCell(fields);
    // The shifts are written out because packing and unpacking with the same wrong shifts would
    // still pass the round trip below. The widths 6, 7, 7, 4 and 8 fill the 32 bits; the value
    // here is 0xC396756A.
    EXPECT_EQ(cell, 0x2Au | 0x55u << 6 | 0x33u << 13 | 0x9u << 20 | 0xC3u << 24);
    EXPECT_EQ(UnpackCell(cell), fields);
}

}  // namespace
