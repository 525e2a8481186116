// SPDX-License-Identifier: MIT
// A module built here, converted by the run and read back with the KVL reader: every field and
// every cell is what the source held, through the conversion's documented rules. The expected
// values are worked out here from those rules, not by the converter's own translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kvl/kvl_reader.h"
#include "mod/cell_translation.h"
#include "tests/support/cell_rules.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"

namespace {

// Source periods and their notes: each takes the note of the lowest table period that is still
// at least as large, so a period between two entries gets the lower pitch.
const std::vector<std::pair<std::uint16_t, std::uint8_t>> PeriodNotes = {
    {0, 63},   {1712, 0}, {1713, 63}, {4095, 63}, {1616, 1}, {1615, 1}, {907, 11}, {857, 11},
    {856, 12}, {855, 12}, {850, 12},  {808, 13},  {453, 23}, {429, 23}, {428, 24}, {340, 28},
    {339, 28}, {321, 29}, {320, 29},  {303, 30},  {229, 35}, {226, 35}, {214, 36}, {113, 47},
    {107, 48}, {64, 57},  {60, 58},   {58, 58},   {57, 59},  {1, 59},
};

// Deterministic, varied bytes.
struct Sequence {
    std::uint32_t State = 12345;
    std::uint8_t Next() {
        State = State * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(State >> 16);
    }
};

std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

TEST(RoundTrip, EveryFieldAndCellIsWhatTheSourceHeld) {
    for (const std::size_t channels : {4, 6, 8}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        Sequence sequence;
        ModBuilder module(channels);
        module.Title = "round trip, 20 chars";
        // Five patterns are read; the last two are empty and so not stored.
        module.SetOrders({0, 1, 2, 4, 3});
        for (std::size_t i = 5; i < 128; ++i) {
            module.Orders[i] = static_cast<std::uint8_t>(i % 5);  // after the end: kept as is
        }
        module.SetPatternCount(5);

        constexpr std::size_t Stored = 3;
        std::vector<std::pair<ModCell, std::uint8_t>> cells;  // source cell, expected note
        for (std::size_t k = 0; k < Stored * 64 * channels; ++k) {
            const auto& [period, note] = PeriodNotes[k % PeriodNotes.size()];
            ModCell cell{.Period = period,
                         .Instrument = sequence.Next(),
                         .Effect = static_cast<std::uint8_t>(k % 16),
                         .Parameter = sequence.Next()};
            if (k % 7 == 0) {
                cell = ModCell{};  // empty cells among the others
            }
            cells.emplace_back(cell, k % 7 == 0 ? 63 : note);
        }
        // The edges of set volume: masked to 7 bits, then limited to 64.
        const std::uint8_t volumes[] = {0x00, 0x40, 0x41, 0x50, 0x7F, 0x80, 0xC0, 0xFF};
        for (std::size_t i = 0; i < std::size(volumes); ++i) {
            cells[i * 3 + 1].first = {
                .Period = 0, .Instrument = 0, .Effect = 12, .Parameter = volumes[i]};
            cells[i * 3 + 1].second = 63;
        }
        // Instruments at the ends: 0 is none, 128 wraps onto none, 129 onto the first.
        const std::uint8_t instruments[] = {0, 1, 31, 127, 128, 129, 255};
        for (std::size_t i = 0; i < std::size(instruments); ++i) {
            cells[i * 3 + 2].first.Instrument = instruments[i];
        }
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const std::size_t row = k / channels % 64, pattern = k / channels / 64;
            module.SetCell(pattern, row, k % channels, cells[k].first);
        }

        struct SampleCase {
            std::size_t Slot;
            std::string Name, ExpectedName;
            std::uint16_t Words, LoopStart, LoopLength;
            std::uint8_t Volume;
            std::uint32_t ExpectedLoopStart, ExpectedLoopEnd;
        };
        const std::vector<SampleCase> samples = {
            {0, "lead", "lead", 8, 2, 4, 48, 4, 12},
            {1, "twenty-two characters.", "twenty-two characters.", 3, 0, 1, 64, 0, 0},
            {2, std::string("cut\0here", 8), "cut", 10, 8, 5, 255, 16, 20},  // end limited
            {5, "", "", 4, 9, 2, 0, 18, 8},  // loop start not limited
            {30, "last of the 31 slots!!", "last of the 31 slots!!", 1, 0, 0, 65, 0, 0},
        };
        for (const SampleCase& s : samples) {
            Bytes body(std::size_t{s.Words} * 2);
            for (auto& byte : body) {
                byte = sequence.Next();
            }
            body[0] = 0x80;  // the most negative byte, silence's opposite
            ModSample& sample = module.SetSample(s.Slot, s.Name, body);
            sample.LoopStartWords = s.LoopStart;
            sample.LoopLengthWords = s.LoopLength;
            sample.Volume = s.Volume;
        }

        const Bytes source = module.Build();
        TempDir dir;
        WriteFile(dir / "SONG.MOD", source);
        ASSERT_EQ(RunIn(dir.Path, {"SONG"}).Code, ConverterExit::Converted);
        const Bytes target = ReadFile(dir / "SONG.KVL").value_or(Bytes{});
        const KvlReadResult read = ReadKvl(target);
        ASSERT_TRUE(read.Ok()) << read.Reason;
        const KvlModule& kvl = read.Module;

        EXPECT_EQ(kvl.Title.View(), "round trip, 20 chars");
        EXPECT_EQ(kvl.ChannelCount, channels);
        EXPECT_EQ(kvl.PatternCount, Stored);
        EXPECT_EQ(kvl.FileSize, target.size());
        std::array<std::uint8_t, 256> orders{};
        std::copy(module.Orders.begin(), module.Orders.end(), orders.begin());
        orders[5] = 255;
        EXPECT_EQ(kvl.Orders, orders);

        for (std::size_t k = 0; k < cells.size(); ++k) {
            const std::size_t row = k / channels % 64, pattern = k / channels / 64;
            const CellFields got = UnpackCell(kvl.Cell(pattern, row, k % channels));
            // The note from the worked table above, the other fields by the rules.
            const KvlCell rule = ExpectedKvlCell(cells[k].first);
            const CellFields want{.Note = cells[k].second,
                                  .Instrument = rule.Instrument,
                                  .Volume = rule.Volume,
                                  .Code = rule.Code,
                                  .Parameter = rule.Parameter};
            ASSERT_EQ(got, want) << "cell " << k << ": period " << cells[k].first.Period
                                 << ", instrument " << int{cells[k].first.Instrument} << ", effect "
                                 << int{cells[k].first.Effect} << ", parameter "
                                 << int{cells[k].first.Parameter};
        }

        std::size_t bodies = 0;
        for (std::size_t slot = 0; slot < 63; ++slot) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            const KvlSample& got = kvl.Samples[slot];
            EXPECT_EQ(got.Reserved, 0);
            EXPECT_EQ(got.SlotWord, 8448);
            const auto given = std::find_if(samples.begin(), samples.end(),
                                            [&](const SampleCase& s) { return s.Slot == slot; });
            if (given == samples.end()) {
                // Unused source slots and slots 31 to 62 alike: the empty slot.
                EXPECT_EQ(got.Name.View(), std::string(22, ' '));
                EXPECT_EQ(got.Volume, slot < 31 ? module.Samples[slot].Volume : 64);
                EXPECT_EQ(got.Length, 0u);
                EXPECT_EQ(got.LoopStart, 0u);
                EXPECT_EQ(got.LoopEnd, 0u);
                EXPECT_TRUE(got.Body.empty());
                continue;
            }
            const ModSample& from = module.Samples[slot];
            EXPECT_EQ(got.Name.View(), Padded(given->ExpectedName, 22));
            EXPECT_EQ(got.Volume, given->Volume);
            EXPECT_EQ(got.Length, std::uint32_t{given->Words} * 2);
            EXPECT_EQ(got.LoopStart, given->ExpectedLoopStart);
            EXPECT_EQ(got.LoopEnd, given->ExpectedLoopEnd);
            Bytes unsigned_body;
            for (const std::uint8_t byte : from.Body) {
                unsigned_body.push_back(static_cast<std::uint8_t>(byte ^ 0x80));
            }
            EXPECT_EQ(Bytes(got.Body.begin(), got.Body.end()), unsigned_body);
            bodies += got.Body.size();
        }
        EXPECT_EQ(target.size(), 3197 + Stored * 256 * channels + bodies);
    }
}

}  // namespace
