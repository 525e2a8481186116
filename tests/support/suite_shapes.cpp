// SPDX-License-Identifier: MIT
#include "tests/support/suite_shapes.h"

#include <cmath>
#include <numeric>

namespace {

// Must agree with the builder's row count, since CellWriter turns its running index into a pattern
// and row with it.
constexpr std::size_t Rows = 64;

std::string Named(const std::string& what, std::size_t channels) {
    return what + " " + std::to_string(channels) + "ch";
}

// The most patterns the store holds, each with a note.
ModBuilder FullestStoreModule(std::size_t channels) {
    // 65,536 bytes of 4-byte cells make 64 patterns for 4 channels, 42 for 6 (rounded down) and 32
    // for 8.
    const std::size_t most = 65536 / (Rows * channels * 4);
    ModBuilder full(channels);
    // Two entries are enough: the highest one decides how many patterns the file is taken to hold.
    full.SetOrders({static_cast<std::uint8_t>(most - 1), 0});
    for (std::size_t p = 0; p < most; ++p) {
        // Row and channel move on with the pattern, so the notes do not all sit in the same place.
        full.SetCell(p, p % Rows, p % channels,
                     {.Period = TrackerPeriods[p % 60], .Instrument = 1});
    }
    return full;
}

// The song ends before the highest entry: the entry at its end names the last pattern.
ModBuilder HiddenLastPatternModule() {
    ModBuilder hidden;
    hidden.SetOrders({0, 2});
    // Must follow SetOrders, which has just set the length to 2. Entry 1 now lies outside the song
    // yet still names pattern 2, so three patterns are stored.
    hidden.SongLength = 1;
    hidden.SetCell(2, 5, 1, {.Period = 428, .Instrument = 1});
    return hidden;
}

}  // namespace

// Cells fill channel by channel, then row by row. With 4 channels a pattern has 256 cells, so a
// Next of 1000 is pattern 3, row 58, channel 0.
void CellWriter::Put(const ModCell& cell) {
    const std::size_t per_pattern = Rows * Module.Channels;
    const std::size_t pattern = Next / per_pattern;
    const std::size_t in_pattern = Next % per_pattern;
    Module.SetCell(pattern, in_pattern / Module.Channels, in_pattern % Module.Channels, cell);
    ++Next;
    // The order list is rebuilt as 0 up to the pattern just written, so the song plays each
    // pattern once, in order. Moving Next back to an earlier pattern would shorten the song.
    std::vector<std::uint8_t> orders(pattern + 1);
    std::iota(orders.begin(), orders.end(), 0);
    Module.SetOrders(orders);
}

ModBuilder EveryPeriodModule(std::size_t channels) {
    ModBuilder module(channels);
    CellWriter cells{module};
    // Covers the whole 12-bit range but 0, which is a cell without a note. The 4,095 cells take 16
    // patterns at 4 channels, 11 at 6 and 8 at 8.
    for (std::uint16_t period = 1; period < 4096; ++period) {
        cells.Put({.Period = period, .Instrument = static_cast<std::uint8_t>(1 + period % 31)});
    }
    return module;
}

ModBuilder FinetunedPeriodsModule(std::size_t channels) {
    ModBuilder module(channels);
    CellWriter cells{module};
    for (const std::uint16_t period : TablePeriods) {
        for (int finetune = -8; finetune < 8; ++finetune) {
            // A finetune step is an eighth of a semitone, so 96 steps make an octave, and a higher
            // finetune means a smaller period. From 428, finetune 1 gives 425 and -8 gives 453; 0
            // leaves the table's period as it is.
            const auto tuned =
                static_cast<std::uint16_t>(std::lround(period * std::exp2(-finetune / 96.0)));
            cells.Put({.Period = tuned, .Instrument = static_cast<std::uint8_t>(1 + tuned % 31)});
        }
    }
    return module;
}

ModBuilder EveryEffectModule(std::size_t channels, const std::string& signature) {
    ModBuilder module(channels);
    // Changes the name only; the cell layout still follows `channels`, so the signature must be
    // one for that count.
    module.Signature = signature;
    CellWriter cells{module};
    // The high byte of k is the effect and the low byte its parameter. Even k carry a note and odd
    // k none, so each effect is met both ways: k = 300 is effect 1, parameter 44, with period 30
    // of the table and instrument 22.
    for (std::size_t k = 0; k < 16 * 256; ++k) {
        const bool note = k % 2 == 0;
        // The typed zeros keep these conditionals from becoming int, which the braces would refuse
        // as narrowing.
        cells.Put({.Period = note ? TablePeriods[k / 2 % 60] : std::uint16_t{0},
                   .Instrument = note ? static_cast<std::uint8_t>(1 + k % 31) : std::uint8_t{0},
                   .Effect = static_cast<std::uint8_t>(k / 256),
                   .Parameter = static_cast<std::uint8_t>(k % 256)});
    }
    return module;
}

ModBuilder EveryInstrumentModule(std::size_t channels) {
    ModBuilder module(channels);
    CellWriter cells{module};
    for (std::size_t ins = 0; ins < 256; ++ins) {
        cells.Put({.Period = 428, .Instrument = static_cast<std::uint8_t>(ins)});
    }
    // Starts the second run at pattern 1. With 4 channels the first run ends exactly there; with 6
    // or 8 it leaves 128 or 256 empty cells behind.
    cells.Next = Rows * channels;
    for (std::size_t ins = 0; ins < 256; ++ins) {
        // No period here: the same instrument numbers again, now in cells without a note.
        cells.Put({.Instrument = static_cast<std::uint8_t>(ins),
                   .Effect = 0xF,
                   .Parameter = static_cast<std::uint8_t>(ins)});
    }
    return module;
}

ModBuilder SampleShapesModule() {
    struct Shape {
        std::uint16_t Length, LoopStart, LoopLength;  // words
    };
    // The loops run from none (lengths 0 and 1) to ones past the end. {32, 16, 16} ends exactly at
    // the sample's end and {32, 16, 17} one word after it; {0xFFFF, 0xFFF0, 0x20} ends at 65,552,
    // more than 16 bits hold. There may be at most 31 shapes, one per slot, or SetSample throws.
    const std::vector<Shape> shapes = {
        {32, 0, 1},
        {32, 0, 0},
        {32, 8, 1},
        {32, 8, 0},
        {32, 0, 2},
        {32, 0, 32},
        {32, 4, 8},
        {32, 16, 16},
        {32, 16, 17},
        {32, 20, 100},
        {32, 0, 40},
        {32, 31, 2},
        {32, 31, 5},
        {32, 32, 2},
        {32, 40, 4},
        {32, 31, 1},
        {0, 0, 1},
        {0, 4, 8},
        {1, 0, 1},
        {1, 0, 2},
        {2, 1, 1},
        {3, 1, 2},
        {64, 60, 60},
        {64, 10, 54},
        {0xFFFF, 0xFFF0, 0x20},
        {200, 0xFFFF, 0xFFFF},
        {100, 99, 1},
        {100, 50, 50},
        {6, 0, 3},
    };
    ModBuilder module;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        Bytes body(std::size_t{shapes[i].Length} * 2);
        for (std::size_t k = 0; k < body.size(); ++k) {
            // As 37 is odd, the values repeat only after 256 bytes, so a body shifted by less than
            // that does not compare equal.
            body[k] = static_cast<std::uint8_t>(k * 37 + i);
        }
        ModSample& sample = module.SetSample(i, "shape " + std::to_string(i), body);
        sample.LoopStartWords = shapes[i].LoopStart;
        sample.LoopLengthWords = shapes[i].LoopLength;
        // Spreads the volumes from 0 to 61, all within the range of 0 to 64.
        sample.Volume = static_cast<std::uint8_t>(i * 64 / shapes.size());
        sample.Finetune = static_cast<std::uint8_t>(i % 16);
        // Each sample is played once, on the row of its slot; instruments count from 1, slots from
        // 0.
        module.SetCell(0, i, 0, {.Period = 428, .Instrument = static_cast<std::uint8_t>(i + 1)});
    }
    return module;
}

ModBuilder OutOfRangeHeadersModule() {
    ModBuilder module;
    // Volume and finetune pairs: 65 is out of range alone, then both are, then 0xFF is a finetune
    // out of range beside the highest regular volume.
    const std::vector<std::pair<int, int>> headers = {{65, 0}, {128, 16}, {255, 0x20}, {64, 0xFF}};
    for (std::size_t i = 0; i < headers.size(); ++i) {
        ModSample& sample = module.SetSample(i, "loud", Bytes(16, static_cast<std::uint8_t>(i)));
        sample.Volume = static_cast<std::uint8_t>(headers[i].first);
        sample.Finetune = static_cast<std::uint8_t>(headers[i].second);
        module.SetCell(0, i, 1, {.Period = 856, .Instrument = static_cast<std::uint8_t>(i + 1)});
    }
    return module;
}

ModBuilder SongLengthModule(std::uint8_t song_length) {
    ModBuilder module;
    module.SetPatternCount(4);
    for (std::size_t i = 0; i < module.Orders.size(); ++i) {
        // Runs 0, 3, 2, 1 and over again through all 128 entries, so four patterns are named
        // whatever the song length.
        module.Orders[i] = static_cast<std::uint8_t>((i * 7) % 4);
    }
    // Set directly, since SetOrders would tie the length to the number of entries; 0 and values
    // above 128 are wanted too.
    module.SongLength = song_length;
    for (std::size_t p = 0; p < 4; ++p) {
        module.SetCell(p, p, p, {.Period = 428, .Instrument = 1});
    }
    return module;
}

ModBuilder TrailingPatternsModule() {
    ModBuilder module;
    module.SetPatternCount(6);
    // Pattern 5 is named, so all six are stored. Pattern 1 is empty between used ones, 3 holds
    // effects without notes, and only 4 and 5 are empty at the end.
    module.SetOrders({0, 1, 2, 3, 4, 5});
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
    module.SetCell(2, 63, 3, {.Period = 214, .Instrument = 2, .Effect = 0xC, .Parameter = 9});
    module.SetCell(3, 1, 1, {.Effect = 0x8, .Parameter = 0x80});
    module.SetCell(3, 2, 2, {.Effect = 0xE, .Parameter = 0x12});
    return module;
}

// The whole file is 2,236 bytes: 1,084 of header, one pattern of 1,024 and two bodies of 64.
// SuiteShapes picks its cuts by these sizes.
ModBuilder CutShortModule() {
    ModBuilder module;
    module.SetCell(0, 5, 1, {.Period = 428, .Instrument = 1});
    ModSample& looped = module.SetSample(0, "a", Bytes(64, 5));
    looped.LoopStartWords = 4;
    looped.LoopLengthWords = 8;
    module.SetSample(1, "b", Bytes(64, 7));
    return module;
}

ModBuilder TextsAndRestartModule() {
    ModBuilder module;
    // The explicit length keeps the bytes after the NUL, which a plain literal would lose; it must
    // be changed along with the text.
    module.Title = std::string("restarts\0\xFF\xFF", 11);
    std::vector<std::uint8_t> orders(20);
    for (std::size_t i = 0; i < orders.size(); ++i) {
        orders[i] = static_cast<std::uint8_t>(i % 4);
    }
    module.SetOrders(orders);
    module.RestartByte = 14;
    Bytes wave(128);
    for (std::size_t k = 0; k < wave.size(); ++k) {
        // A rising wave of 32 bytes from -128 to 120. The unsigned subtraction wraps, and the cast
        // to a byte brings back the right value.
        wave[k] = static_cast<std::uint8_t>(static_cast<std::int8_t>((k % 32) * 8 - 128));
    }
    ModSample& lead = module.SetSample(0, std::string("\0hidden after a NUL..", 21), wave);
    // Words: the loop covers bytes 32 to 127, three whole waves up to the end of the body.
    lead.LoopStartWords = 16;
    lead.LoopLengthWords = 48;
    module.SetSample(1, std::string("bass\0 \0!", 8), wave);
    module.Samples[9].Name = std::string("\0\0\0greetings", 12);  // an empty slot
    module.Samples[10].Name = std::string("only\0   \0", 9);      // spaces after the NUL: kept
    for (std::size_t p = 0; p < 4; ++p) {
        for (std::size_t row = 0; row < Rows; row += 4) {
            module.SetCell(p, row, p % 4,
                           {.Period = TrackerPeriods[12 + (p * 5 + row) % 24],
                            .Instrument = static_cast<std::uint8_t>(1 + row % 2)});
        }
        // SetCell replaces the whole cell, so in pattern 3, whose notes are in channel 3, this
        // takes the place of the note at row 0.
        module.SetCell(p, 0, 3, {.Effect = 0xF, .Parameter = 3});
    }
    return module;
}

std::vector<NamedModule> SuiteShapes() {
    std::vector<NamedModule> shapes;
    for (const std::size_t channels : {4, 6, 8}) {
        shapes.push_back({Named("every period", channels), EveryPeriodModule(channels).Build()});
        shapes.push_back(
            {Named("finetuned periods", channels), FinetunedPeriodsModule(channels).Build()});
        const std::string signature = ModBuilder(channels).Signature;
        shapes.push_back({Named("every effect " + signature, channels),
                          EveryEffectModule(channels, signature).Build()});
        shapes.push_back(
            {Named("every instrument", channels), EveryInstrumentModule(channels).Build()});
        shapes.push_back(
            {Named("the fullest store", channels), FullestStoreModule(channels).Build()});
    }
    shapes.push_back({"every effect FLT4", EveryEffectModule(4, "FLT4").Build()});
    shapes.push_back({"sample shapes", SampleShapesModule().Build()});
    shapes.push_back({"volumes and finetunes out of range", OutOfRangeHeadersModule().Build()});
    for (const std::uint8_t song_length : {0, 1, 3, 127, 128, 200, 255}) {
        shapes.push_back(
            {"song length " + std::to_string(song_length), SongLengthModule(song_length).Build()});
    }
    shapes.push_back({"trailing empty patterns", TrailingPatternsModule().Build()});
    shapes.push_back({"texts after a NUL byte and a restart", TextsAndRestartModule().Build()});
    shapes.push_back(
        {"the last pattern named only at the song's end", HiddenLastPatternModule().Build()});
    const Bytes whole = CutShortModule().Build();
    // 1 and 10 cut into the second body, 64 removes it, 100 leaves 28 bytes of the first, 128
    // removes both, and 1000 leaves 152 bytes of the pattern, still holding its note at byte 84.
    for (const std::size_t short_by : {1, 10, 64, 100, 128, 1000}) {
        shapes.push_back(
            {"cut short by " + std::to_string(short_by),
             Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(short_by))});
    }
    // An unreadable demo becomes an empty entry here instead of stopping the suite.
    shapes.push_back(
        {"the demo", ReadFile(std::filesystem::path(VELDRAN_SOURCE_DIR) / "examples/demo.mod")
                         .value_or(Bytes{})});
    return shapes;
}
