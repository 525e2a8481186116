// SPDX-License-Identifier: MIT
// The second oracle: every module the suites build is converted with the project's own code and
// held against libopenmpt's reading of it, one way and through the round trip, and must agree.
// First, small fixtures that show what libopenmpt makes of a MOD file's bytes, which the
// comparison rests on; last, damaged KVL files and round trips, each of which it must catch.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "kvl/kvl_layout.h"
#include "tests/oracle/in_process.h"
#include "tests/oracle/openmpt_compare.h"
#include "tests/oracle/openmpt_module.h"
#include "tests/support/mod_builder.h"
#include "tests/support/suite_shapes.h"

namespace {

using namespace OpenmptReading;

constexpr std::size_t Rows = 64;

std::string Joined(const std::vector<std::string>& lines) {
    return std::accumulate(
        lines.begin(), lines.end(), std::string(),
        [](std::string all, const std::string& line) { return std::move(all) + line + "\n"; });
}

OpenmptModule Openmpt(const Bytes& bytes) {
    OpenmptLoad loaded = LoadWithOpenmpt(bytes);
    if (!loaded.Module) {
        throw std::runtime_error(loaded.Error);
    }
    return *loaded.Module;
}

// ---------------------------------------------------------------------------------------------
// What libopenmpt makes of a MOD file.

TEST(Openmpt, TakesEveryPeriodToItsNearestNoteButNoneFor0And4095) {
    const std::vector<std::pair<std::uint16_t, int>> cases = {
        {1712, NoteOffset},
        {856, NoteOffset + 12},
        {57, NoteOffset + 59},
        {862, NoteOffset + 12},
        {850, NoteOffset + 12},
        {1763, NoteOffset - 1},
        {3329, NoteOffset - 12},
        {1, NoteOffset + 71},
        {0, 0},
        {4095, 0},
    };
    ModBuilder module;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        module.SetCell(0, i, 0, {.Period = cases[i].first, .Instrument = 1});
    }
    const OpenmptModule read = Openmpt(module.Build());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(read.Cell(0, i, 0).Note, cases[i].second) << "period " << cases[i].first;
    }
}

TEST(Openmpt, ReadsTheLowFiveBitsOfAnInstrument) {
    const std::vector<std::pair<int, int>> cases = {{0, 0},  {1, 1},   {31, 31}, {32, 0},
                                                    {33, 1}, {128, 0}, {129, 1}, {255, 31}};
    ModBuilder module;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        module.SetCell(0, i, 0,
                       {.Period = 428, .Instrument = static_cast<std::uint8_t>(cases[i].first)});
    }
    const OpenmptModule read = Openmpt(module.Build());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(read.Cell(0, i, 0).Instrument, cases[i].second)
            << "instrument " << cases[i].first;
        EXPECT_EQ(read.Cell(0, i, 0).Instrument, cases[i].first & InstrumentBits);
    }
}

// Set tempo, which NoiseTracker lacks: libopenmpt does not take the module for that tracker's.
constexpr ModCell NotNoiseTracker{.Effect = 0xF, .Parameter = 0x7D};

TEST(Openmpt, NumbersEffectsItsOwnWay) {
    struct Case {
        const char* Signature;
        std::uint8_t Effect, Parameter, Command, Shown;
    };
    const std::vector<Case> cases = {
        {"M.K.", 0x0, 0x00, 0, 0x00},  {"M.K.", 0x0, 0x37, 1, 0x37},  {"M.K.", 0x1, 0x00, 2, 0x00},
        {"M.K.", 0x8, 0x80, 9, 0x80},  {"M.K.", 0xC, 0xFF, 13, 0xFF}, {"M.K.", 0xD, 0x37, 14, 37},
        {"M.K.", 0xD, 0x0A, 14, 10},   {"M.K.", 0xE, 0x12, 19, 0x12}, {"M.K.", 0xF, 0x1F, 16, 0x1F},
        {"M.K.", 0xF, 0x20, 17, 0x20}, {"FLT4", 0xE, 0x12, 0, 0x00},  {"FLT4", 0xF, 0x40, 16, 0x1F},
        {"FLT4", 0x7, 0x12, 8, 0x12},  {"FLT4", 0x9, 0x12, 10, 0x12},
    };
    for (const Case& c : cases) {
        ModBuilder module;
        module.Signature = c.Signature;
        module.SetCell(0, 0, 0, {.Effect = c.Effect, .Parameter = c.Parameter});
        module.SetCell(0, 63, 3, NotNoiseTracker);
        const OpenmptCell cell = Openmpt(module.Build()).Cell(0, 0, 0);
        const std::string label = std::string(c.Signature) + " " + std::to_string(c.Effect);
        EXPECT_EQ(cell.Effect, c.Command) << label;
        EXPECT_EQ(cell.Parameter, c.Shown) << label;
    }
}

// The oracle's rule for effects against libopenmpt itself, for every effect and parameter.
TEST(Openmpt, ShowsEveryEffectAsTheOraclesRuleSays) {
    for (const std::string signature : {"M.K.", "FLT4", "6CHN", "8CHN"}) {
        const std::size_t channels = signature[0] == '6' ? 6 : signature[0] == '8' ? 8 : 4;
        const OpenmptModule read = Openmpt(EveryEffectModule(channels, signature).Build());
        std::size_t mismatches = 0;
        for (std::size_t k = 0; k < 16 * 256; ++k) {
            const std::size_t at = k % (Rows * channels);
            const OpenmptCell& cell =
                read.Cell(k / (Rows * channels), at / channels, at % channels);
            const Effect expected =
                EffectOf(static_cast<std::uint8_t>(k / 256), static_cast<std::uint8_t>(k % 256),
                         signature == "FLT4");
            mismatches += Effect{cell.Effect, cell.Parameter} != expected ? 1 : 0;
        }
        EXPECT_EQ(mismatches, 0u) << signature;
    }
}

// The two guesses about the tracker that change parameters, each with and without another cell
// that turns it off (or, for surround, on).
TEST(Openmpt, GuessesTheTrackerFromPatternBreaksAndPanning) {
    struct Case {
        std::uint8_t Effect, Parameter;
        ModCell Beside;
        std::uint8_t Command, Shown;
    };
    constexpr ModCell Nothing{};
    constexpr ModCell LeftPanning{.Effect = 0x8, .Parameter = 0x40};
    constexpr ModCell WidePanning{.Effect = 0x8, .Parameter = 0xC0};
    const std::vector<Case> cases = {
        {0xD, 0x37, NotNoiseTracker, 14, 37}, {0xD, 0x37, Nothing, 14, 0},
        {0x8, 0x40, WidePanning, 9, 0x40},    {0x8, 0x40, Nothing, 9, 0x80},
        {0x8, 0x7F, Nothing, 9, 0xFE},        {0x8, 0xA4, Nothing, 9, 0xA4},
        {0x8, 0xA4, LeftPanning, 20, 0x91},
    };
    for (const Case& c : cases) {
        ModBuilder module;
        module.SetCell(0, 0, 0, {.Effect = c.Effect, .Parameter = c.Parameter});
        module.SetCell(0, 63, 3, c.Beside);
        const OpenmptCell cell = Openmpt(module.Build()).Cell(0, 0, 0);
        const std::string label = std::to_string(c.Effect) + " " + std::to_string(c.Parameter);
        EXPECT_EQ(cell.Effect, c.Command) << label;
        EXPECT_EQ(cell.Parameter, c.Shown) << label;
        EXPECT_TRUE(MayShow({cell.Effect, cell.Parameter}, c.Effect, c.Parameter, false)) << label;
    }
}

TEST(Openmpt, ShowsTheWholeTextFieldWithNulAndControlBytesAsSpaces) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {std::string("ab\0\xFF\xFF", 5), "ab \xC3\xBF\xC3\xBF"},
        {std::string("\0abc", 4), " abc"},
        {std::string("n1\0  \0", 6), "n1"},
        {std::string("x\x01\x1Fy", 4), "x  y"},
        {"\xE4\x80", "\xC3\xA4\xEF\xBF\xBD"},
    };
    ModBuilder module;
    module.Title = std::string("title\0\x01\x02", 8);
    for (std::size_t i = 0; i < names.size(); ++i) {
        module.Samples[i].Name = names[i].first;
    }
    const OpenmptModule read = Openmpt(module.Build());
    // In the title, control bytes stay.
    EXPECT_EQ(read.Title, "title \x01\x02");
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(read.SampleNames.at(i), names[i].second) << "sample " << i + 1;
    }
}

TEST(Openmpt, PlaysAllOrderEntriesForASongLengthOf0OrAbove128) {
    for (const std::uint8_t song_length : {0, 1, 3, 127, 128, 129, 255}) {
        const OpenmptModule read = Openmpt(SongLengthModule(song_length).Build());
        EXPECT_EQ(read.Orders.size(), Positions(song_length)) << int{song_length};
        EXPECT_EQ(read.Orders.size(), song_length == 0 || song_length > 128 ? 128u : song_length);
    }
}

// A song of positions one pattern each, at speed 1, that restarts at `restart_byte`: how many
// patterns libopenmpt plays twice through, the second time from its restart.
std::size_t PatternsPlayedTwice(std::uint8_t song_length, std::uint8_t restart_byte) {
    ModBuilder module;
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1, .Effect = 0xF, .Parameter = 1});
    module.SetSample(0, "s", Bytes(64, 20));
    module.SongLength = song_length;
    module.RestartByte = restart_byte;
    const Bytes bytes = module.Build();
    const std::size_t once = RenderWithOpenmpt(bytes, 1).Frames;
    const std::size_t twice = RenderWithOpenmpt(bytes, 2).Frames;
    return static_cast<std::size_t>(std::lround(static_cast<double>(twice) * song_length / once));
}

TEST(Openmpt, RestartsAtAPositionInsideTheSong) {
    struct Case {
        std::uint8_t SongLength, RestartByte;
        std::size_t Restart;
    };
    const std::vector<Case> cases = {
        {4, 0, 0}, {4, 1, 1}, {4, 3, 3}, {4, 4, 0}, {4, 127, 0}, {4, 200, 0}, {128, 127, 127},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.SongLength) + " positions, restart byte " +
                                  std::to_string(c.RestartByte);
        EXPECT_EQ(Restart(c.RestartByte, c.SongLength), c.Restart) << label;
        EXPECT_EQ(PatternsPlayedTwice(c.SongLength, c.RestartByte), 2u * c.SongLength - c.Restart)
            << label;
    }
}

// ---------------------------------------------------------------------------------------------
// The oracle over the suite's modules.

TEST(OpenmptOracle, ReadsEveryShapeAsItsKvlModuleHoldsIt) {
    std::size_t compared = 0;
    for (const NamedModule& shape : SuiteShapes()) {
        const OracleReport report = CheckModuleWithOpenmpt(shape.Name, shape.Module);
        EXPECT_EQ(report.Outcome, OracleOutcome::Compared) << shape.Name << ": " << report.Reason;
        EXPECT_EQ(report.MismatchCount, 0u) << shape.Name << "\n" << Joined(report.Mismatches);
        compared += report.Outcome == OracleOutcome::Compared ? 1 : 0;
    }
    EXPECT_GE(compared, 34u);
}

TEST(OpenmptOracle, HearsTheRoundTripOfEveryShapeAsTheSourceButForWhatVerboseNames) {
    std::size_t cells = 0, heard = 0, renders = 0;
    for (const NamedModule& shape : SuiteShapes()) {
        const OracleReport report = CheckRoundTripWithOpenmpt(shape.Name, shape.Module);
        EXPECT_EQ(report.Outcome, OracleOutcome::Compared) << shape.Name << ": " << report.Reason;
        EXPECT_EQ(report.MismatchCount, 0u) << shape.Name << "\n" << Joined(report.Mismatches);
        cells += report.Cells;
        heard += report.LossesHeard;
        renders += report.Renders;
    }
    EXPECT_GT(cells, 90000u);
    EXPECT_GT(heard, 10000u);
    EXPECT_GE(renders, 10u);
}

// The two losses that only libopenmpt hears: the text after a NUL byte, which it shows, and the
// restart position, where it plays the song on. veldran -v names both, with the count of texts
// and the position; the round trip then sounds as the source with no restart position, twice
// through.
TEST(OpenmptOracle, HearsTheTextsAfterANulAndTheRestartPositionThatVerboseNames) {
    const Bytes source = TextsAndRestartModule().Build();
    const VeldranConversion conversion = VeldranInProcess(source);
    EXPECT_EQ(Named(conversion.Losses, VELDRAN_LOSS_TEXTS_AFTER_NUL), 4u);
    EXPECT_EQ(Named(conversion.Losses, VELDRAN_LOSS_RESTART_POSITION), 14u);
    const Bytes back = Kvl2ModInProcess(conversion.Kvl).value();
    const OracleReport report =
        CompareRoundTripWithOpenmpt("R.MOD", source, back, conversion.Losses);
    EXPECT_EQ(report.MismatchCount, 0u) << Joined(report.Mismatches);
    EXPECT_EQ(report.LossesHeard, 4u);
    EXPECT_EQ(report.Renders, 1u);

    // A report that did not name them, or named them wrong, would be caught.
    struct Silence {
        LossKind Kind;
        std::uint32_t Count;  // the item's count instead; none at 0
        std::vector<std::string> Lines;
    };
    const std::vector<Silence> silences = {
        {VELDRAN_LOSS_TEXTS_AFTER_NUL,
         0,
         {"R.MOD: veldran -v: names 0 texts with text after a NUL byte, the source holds 4"}},
        {VELDRAN_LOSS_TEXTS_AFTER_NUL,
         3,
         {"R.MOD: veldran -v: names 3 texts with text after a NUL byte, the source holds 4"}},
        {VELDRAN_LOSS_RESTART_POSITION,
         0,
         {"R.MOD: header: libopenmpt restarts the round trip at position 0, the source at "
          "position 14",
          "R.MOD: render: libopenmpt's render of the round trip differs from frame 3386880 "
          "(76.800 s), played once more from its restart"}},
        {VELDRAN_LOSS_RESTART_POSITION,
         13,
         {"R.MOD: veldran -v: names restart position 13, libopenmpt restarts the source at "
          "position 14"}},
    };
    for (const Silence& silence : silences) {
        std::vector<LossItem> named;
        for (LossItem item : conversion.Losses) {
            item.Count = item.Kind == silence.Kind ? silence.Count : item.Count;
            if (item.Count != 0) {
                named.push_back(item);
            }
        }
        EXPECT_EQ(CompareRoundTripWithOpenmpt("R.MOD", source, back, named).Mismatches,
                  silence.Lines)
            << static_cast<int>(silence.Kind) << " " << silence.Count;
    }
}

// A song without a restart position comes back with the 127 that kvl2mod writes for none, which
// libopenmpt takes for position 127 in a song of 128 positions: that is not a loss.
TEST(OpenmptOracle, TakesTheRestartByteWrittenForNoneAsTheSourcesOwn) {
    for (const std::uint8_t song_length : {4, 128}) {
        for (const std::uint8_t restart_byte : {0, 127, 255}) {
            ModBuilder module = SongLengthModule(song_length);
            module.RestartByte = restart_byte;
            const OracleReport report = CheckRoundTripWithOpenmpt("S.MOD", module.Build());
            EXPECT_EQ(report.MismatchCount, 0u)
                << int{song_length} << " positions, restart byte " << int{restart_byte} << "\n"
                << Joined(report.Mismatches);
        }
    }
}

// The bytes that players read to guess which tracker made a module: a restart byte of 0, which the
// way back writes as 127, and a loop length of 0 words, written as 1. veldran -v names both;
// libopenmpt plays the round trip otherwise than the source (a loop from the sample's start
// plays the whole sample first in ProTracker's modules); with those bytes put back, as the
// oracles render it, the round trip is the source again, and sounds the same.
TEST(OpenmptOracle, HearsTheGuessedBytesAndNothingElseOnceTheyArePutBack) {
    ModBuilder module;
    module.SetOrders({0, 0});
    for (std::size_t row = 0; row < 64; row += 16) {
        module.SetCell(0, row, 0, {.Period = 428, .Instrument = 1});
    }
    Bytes body(2000);
    for (std::size_t k = 0; k < body.size(); ++k) {
        body[k] = static_cast<std::uint8_t>(k < 1000 ? k * 7 : k * 3);
    }
    ModSample& sample = module.SetSample(0, "loops from 0", body);
    sample.LoopStartWords = 0;
    sample.LoopLengthWords = 100;
    module.Samples[3].LoopLengthWords = 0;  // an empty slot
    module.RestartByte = 0;
    const Bytes source = module.Build();
    const VeldranConversion conversion = VeldranInProcess(source);
    EXPECT_EQ(Named(conversion.Losses, VELDRAN_LOSS_RESTART_BYTE), 1u);
    EXPECT_EQ(Named(conversion.Losses, VELDRAN_LOSS_LOOP_LENGTHS_ZERO), 1u);
    EXPECT_EQ(conversion.Losses.size(), 2u);
    const Bytes back = Kvl2ModInProcess(conversion.Kvl).value();
    EXPECT_FALSE(CompareOpenmptRenders(source, back, 1).Identical());
    const Bytes put = WithGuessedBytesPutBack(source, back, conversion.Losses);
    EXPECT_EQ(put, source);
    const OracleReport report = CheckRoundTripWithOpenmpt("S.MOD", source);
    EXPECT_EQ(report.MismatchCount, 0u) << Joined(report.Mismatches);
    EXPECT_EQ(report.Renders, 1u);
}

// ---------------------------------------------------------------------------------------------
// A wrong KVL file or a wrong round trip is caught, and the line says where and what.

struct Damage {
    const char* Label;
    std::size_t At;
    std::uint8_t Value;
    const char* Line;  // the start of the first mismatch it must cause
};

// Notes in a looped sample that plays to the song's end, a title and a name; lossless.
ModBuilder DamageFixture() {
    ModBuilder module;
    module.Title = "fixture";
    module.SetOrders({0, 1});
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
    module.SetCell(1, 2, 3, {.Period = 214, .Instrument = 1, .Effect = 0x4, .Parameter = 0x37});
    Bytes body(64);
    for (std::size_t k = 0; k < body.size(); ++k) {
        body[k] = static_cast<std::uint8_t>(k * 4);
    }
    ModSample& sample = module.SetSample(0, "a sample", body);
    sample.LoopStartWords = 0;
    sample.LoopLengthWords = 32;
    return module;
}

TEST(OpenmptOracle, CatchesEachDamagedFieldOfAKvlFile) {
    const Bytes source = DamageFixture().Build();
    const VeldranConversion conversion = VeldranInProcess(source);
    ASSERT_EQ(CompareWithOpenmpt("A.MOD", source, conversion.Kvl).MismatchCount, 0u);
    const std::size_t cell = KvlLayout::PatternsOffset + 1024 + (2 * 4 + 3) * 4;
    const std::vector<Damage> damages = {
        {"note", cell, 0x19, "A.MOD: pattern 1 row 2 channel 3: note: KVL has 25, expected 36"},
        {"effect", cell + 3, 0x38,
         "A.MOD: pattern 1 row 2 channel 3: effect parameter: KVL has 56, expected 55"},
        {"order", KvlLayout::OrdersOffset + 1, 0, "A.MOD: order 1: pattern: KVL has 0, expected 1"},
        {"title", KvlLayout::TitleOffset + 1, 'F',
         "A.MOD: title: KVL has \"Fixture\", expected \"fixture\""},
        {"name", KvlLayout::SampleRecordsOffset + 1, 'A',
         "A.MOD: sample 1 name: KVL has \"A sample\", expected \"a sample\""},
    };
    for (const Damage& damage : damages) {
        Bytes damaged = conversion.Kvl;
        damaged[damage.At] = damage.Value;
        const OracleReport report = CompareWithOpenmpt("A.MOD", source, damaged);
        EXPECT_EQ(report.MismatchCount, 1u) << damage.Label << "\n" << Joined(report.Mismatches);
        ASSERT_FALSE(report.Mismatches.empty()) << damage.Label;
        EXPECT_EQ(report.Mismatches[0].substr(0, std::string(damage.Line).size()), damage.Line)
            << damage.Label;
    }
}

TEST(OpenmptOracle, CatchesACellANameByteTheRestartByteOrASampleByteChangedInTheRoundTrip) {
    const Bytes source = DamageFixture().Build();
    const VeldranConversion conversion = VeldranInProcess(source);
    const Bytes back = Kvl2ModInProcess(conversion.Kvl).value();
    const OracleReport clean =
        CompareRoundTripWithOpenmpt("A.MOD", source, back, conversion.Losses);
    ASSERT_EQ(clean.MismatchCount, 0u) << Joined(clean.Mismatches);
    ASSERT_EQ(clean.Renders, 1u);
    const std::size_t cell = 1084 + 1024 + (2 * 4 + 3) * 4;
    const std::vector<Damage> damages = {
        {"cell", cell + 1, 0xCA,
         "A.MOD: pattern 1 row 2 channel 3: the round trip has note 74, instrument 1, effect 5/55, "
         "expected note 73, instrument 1, effect 5/55"},
        {"name byte", 20 + 2, 'S',
         "A.MOD: sample 1 name: the round trip has \"a Sample\", expected \"a sample\""},
        {"restart byte", 951, 1,
         "A.MOD: header: libopenmpt restarts the round trip at position 1, the source at "
         "position 0"},
        {"sample byte", back.size() - 40, 0x55,
         "A.MOD: render: libopenmpt's render of the round trip differs from frame"},
    };
    for (const Damage& damage : damages) {
        Bytes damaged = back;
        damaged[damage.At] = damage.Value;
        const OracleReport report =
            CompareRoundTripWithOpenmpt("A.MOD", source, damaged, conversion.Losses);
        ASSERT_FALSE(report.Mismatches.empty()) << damage.Label;
        EXPECT_EQ(report.Mismatches[0].substr(0, std::string(damage.Line).size()), damage.Line)
            << damage.Label << "\n"
            << Joined(report.Mismatches);
    }
}

}  // namespace
