// SPDX-License-Identifier: MIT
// The way back as kvl2mod writes it: KVL modules built here, converted by the run, and the MOD
// file read back with the tests' own MOD reader. Every expected value is worked out here from
// the mapping's rules, not by the project's translation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mod/cell_translation.h"
#include "tests/support/cell_rules.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/suite_shapes.h"
#include "tests/support/test_files.h"
#include "util/byte_order.h"

namespace {

struct Converted {
    Kvl2ModOutput Run;
    ModBuilder Mod;
    Bytes File;
};

// Converts `kvl` as SONG.KVL in a fresh directory and reads the MOD file back.
Converted Convert(const KvlBuilder& kvl, const std::vector<std::string>& options = {}) {
    TempDir dir;
    WriteFile(dir / "SONG.KVL", kvl.Build());
    std::vector<std::string> arguments = options;
    arguments.push_back("SONG");
    Kvl2ModOutput run = RunKvl2ModIn(dir.Path, arguments);
    EXPECT_EQ(run.Code, ConverterExit::Converted) << testing::PrintToString(run.Errors);
    EXPECT_TRUE(run.Errors.empty());
    const Bytes file = ReadFile(dir / "SONG.MOD").value_or(Bytes{});
    std::optional<ModBuilder> mod = ParseModule(file);
    EXPECT_TRUE(mod.has_value()) << "not a MOD file";
    return {std::move(run), mod.value_or(ModBuilder()), file};
}

std::string Describe(const KvlCell& c) {
    return "note " + std::to_string(c.Note) + ", instrument " + std::to_string(c.Instrument) +
           ", volume " + std::to_string(c.Volume) + ", code " + std::to_string(c.Code) +
           ", parameter " + std::to_string(c.Parameter);
}

// Every note with every instrument, and every code with every parameter beside four kinds of
// volume (none, every volume in turn, the volumes at 64 and above, the loudest): 64 patterns.
TEST(WriteMod, EveryCellFieldGoesBackToItsModForm) {
    KvlBuilder kvl;
    const std::size_t cells = 64 * 64 * 4;
    kvl.SetPatternCount(64);
    kvl.Orders[0] = 63;
    std::vector<KvlCell> given;
    for (std::size_t k = 0; k < cells; ++k) {
        KvlCell cell{.Note = static_cast<std::uint8_t>(k % 64),
                     .Instrument = static_cast<std::uint8_t>(k / 64 % 128),
                     .Code = static_cast<std::uint8_t>(k % 16),
                     .Parameter = static_cast<std::uint8_t>(k / 16 % 256)};
        const std::uint8_t volumes[4] = {127, static_cast<std::uint8_t>(k % 128),
                                         static_cast<std::uint8_t>(64 + k % 3), 126};
        cell.Volume = volumes[k / 4096];
        given.push_back(cell);
        kvl.SetCell(k / 256, k / 4 % 64, k % 4, cell);
    }
    const Converted converted = Convert(kvl);
    ASSERT_EQ(converted.Mod.Patterns.size(), 64u * 1024);
    for (std::size_t k = 0; k < cells; ++k) {
        const ModCell got = converted.Mod.Cell(k / 256, k / 4 % 64, k % 4);
        const ModCell want = ExpectedModCell(given[k]);
        ASSERT_TRUE(got.Period == want.Period && got.Instrument == want.Instrument &&
                    got.Effect == want.Effect && got.Parameter == want.Parameter)
            << "cell " << k << ": " << Describe(given[k]) << " gave " << got.Period << " "
            << int{got.Instrument} << " " << int{got.Effect} << " " << int{got.Parameter};
    }
}

// The worked examples, byte by byte as the MOD file holds them.
TEST(WriteMod, TheWorkedCellExamples) {
    struct Case {
        KvlCell Cell;
        std::array<std::uint8_t, 4> Bytes;
    };
    const std::vector<Case> cases = {
        // note 12 (period 856), instrument 17, volume 15: set volume
        {{.Note = 12, .Instrument = 17, .Volume = 15}, {0x13, 0x58, 0x2C, 0x0F}},
        // note 24 (period 428), instrument 0, set speed 6
        {{.Note = 24, .Instrument = 0, .Code = 0, .Parameter = 6}, {0x01, 0xAC, 0x1F, 0x06}},
        // a pattern break keeps its parameter
        {{.Code = 2, .Parameter = 0}, {0x00, 0x00, 0x0D, 0x00}},
        {{.Code = 2, .Parameter = 0x10}, {0x00, 0x00, 0x0D, 0x10}},
        // the empty cell, and a note without a period
        {{}, {0x00, 0x00, 0x00, 0x00}},
        {{.Note = 61, .Instrument = 4}, {0x00, 0x00, 0x50, 0x00}},
        // the last note (period 56, not KVL's 57), instrument 126 becomes 127; the volume
        // beside an effect is lost
        {{.Note = 59, .Instrument = 126, .Volume = 30, .Code = 13, .Parameter = 0x42},
         {0x70, 0x38, 0xF3, 0x42}},
        // B-2 as trackers write it: 226, where KVL's own table has 229
        {{.Note = 35}, {0x00, 0xE2, 0x00, 0x00}},
    };
    KvlBuilder kvl;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        kvl.SetCell(0, i, 1, cases[i].Cell);
    }
    const Converted converted = Convert(kvl);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::size_t at = 1084 + (i * 4 + 1) * 4;
        EXPECT_EQ(Bytes(converted.File.begin() + at, converted.File.begin() + at + 4),
                  Bytes(cases[i].Bytes.begin(), cases[i].Bytes.end()))
            << Describe(cases[i].Cell);
    }
}

TEST(WriteMod, TitleAndNamesTakeTheirFieldsWithTrailingSpacesAsNul) {
    struct Case {
        std::string Text;
        std::string Title;  // the 20 bytes written
        std::string Name;   // the 22 bytes written
    };
    const std::string nul(1, '\0');
    const std::vector<Case> cases = {
        {std::string(20, ' '), std::string(20, '\0'), std::string(22, '\0')},
        {"lead: soft square" + std::string(5, ' '), "lead: soft square" + std::string(3, '\0'),
         "lead: soft square" + std::string(5, '\0')},
        {"HELLO", "HELLO" + std::string(15, '\0'), "HELLO" + std::string(17, '\0')},
        {" a  b ", " a  b" + std::string(15, '\0'), " a  b" + std::string(17, '\0')},
        {"twenty-nine characters, cut!!", "twenty-nine characte", "twenty-nine characters"},
        {"exactly twenty bytes  ", "exactly twenty bytes", "exactly twenty bytes" + nul + nul},
        {"a" + nul + "b", "a" + nul + "b" + std::string(17, '\0'),
         "a" + nul + "b" + std::string(19, '\0')},
        // Spaces and NUL bytes at the end are padding alike: no space is left before the NUL.
        {"ab " + nul + " ", "ab" + std::string(18, '\0'), "ab" + std::string(20, '\0')},
    };
    for (const Case& c : cases) {
        KvlBuilder kvl;
        kvl.Title = c.Text;
        kvl.Records[0].Name = c.Text;
        kvl.Records[40].Name = "a name here is lost";
        const Converted converted = Convert(kvl);
        EXPECT_EQ(converted.Mod.Title, c.Title) << c.Text;
        EXPECT_EQ(converted.Mod.Samples[0].Name, c.Name) << c.Text;
    }
}

TEST(WriteMod, LengthsAndLoopsBecomeWordsWithTheLeastChange) {
    struct Case {
        std::uint32_t Length, LoopStart, LoopEnd;    // bytes, in the KVL record
        std::uint16_t Words, StartWords, LoopWords;  // in the MOD header
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 0, 1},       // an empty slot: no loop is a loop of one word
        {0, 20, 0, 0, 10, 1},     // an empty slot's loop start stays
        {64, 0, 0, 32, 0, 1},     // no loop
        {64, 16, 16, 32, 8, 1},   // no loop, the loop start as it is
        {64, 16, 48, 32, 8, 16},  // a loop inside
        {64, 0, 64, 32, 0, 32},   // the whole sample
        {64, 62, 64, 32, 31, 2},  // cut at the end, two bytes left: still a loop
        {64, 60, 64, 32, 30, 2},  // cut at the end, four bytes left
        {64, 80, 64, 32, 40, 1},  // started beyond the end, so cut to nothing
        {64, 64, 64, 32, 32, 1},  // started at the end
        {131070, 131068, 131070, 65535, 65534, 2},
        {64, 3, 9, 32, 1, 4},      // odd points: the start down, the end up
        {64, 10, 12, 32, 5, 2},    // a loop of one word grows to two
        {64, 10, 100, 32, 5, 27},  // an end beyond the sample's is cut at it
        {64, 20, 10, 32, 10, 1},   // an end before the start: no loop
        {7, 2, 7, 4, 1, 3},        // an odd length: its loop still ends at its end
        {5, 0, 0, 3, 0, 1},        // an odd length: a byte of silence added
        {131069, 0, 131069, 65535, 0, 65535},
    };
    KvlBuilder kvl;
    std::vector<Bytes> bodies;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Bytes body(cases[i].Length);
        for (std::size_t k = 0; k < body.size(); ++k) {
            body[k] = static_cast<std::uint8_t>(k * 7 + i);
        }
        KvlRecord& record = kvl.SetSample(i, "s" + std::to_string(i), body);
        record.LoopStart = cases[i].LoopStart;
        record.LoopEnd = cases[i].LoopEnd;
        record.Volume = static_cast<std::uint8_t>(i * 15);  // 255 too: kept as it is
        bodies.push_back(body);
    }
    const Converted converted = Convert(kvl);
    std::size_t body_bytes = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ModSample& sample = converted.Mod.Samples[i];
        const std::string label = std::to_string(c.Length) + " " + std::to_string(c.LoopStart) +
                                  "-" + std::to_string(c.LoopEnd);
        EXPECT_EQ(sample.LengthWords, c.Words) << label;
        EXPECT_EQ(sample.LoopStartWords, c.StartWords) << label;
        EXPECT_EQ(sample.LoopLengthWords, c.LoopWords) << label;
        EXPECT_EQ(sample.Finetune, 0) << label;
        EXPECT_EQ(sample.Volume, i * 15) << label;
        // Signed again, and silence (a signed 0) after an odd length.
        Bytes expected;
        for (const std::uint8_t byte : bodies[i]) {
            expected.push_back(byte ^ 0x80);
        }
        expected.resize(std::size_t{c.Words} * 2, 0x00);
        EXPECT_EQ(sample.Body, expected) << label;
        body_bytes += expected.size();
    }
    EXPECT_EQ(converted.File.size(), 1084 + 1024 + body_bytes);
}

TEST(WriteMod, TheOrderListKeepsItsEntriesAndNamesEveryStoredPattern) {
    struct Case {
        const char* Label;
        std::vector<std::uint8_t> Orders;  // the first KVL entries; the rest are 0
        std::size_t Channels, Stored;
        std::uint8_t SongLength;
        std::vector<std::uint8_t> Entries;  // the first MOD entries; the rest are 0
        std::size_t Patterns;               // written
    };
    const std::vector<Case> cases = {
        {"as veldran writes it", {0, 1, 2, 1, 255}, 4, 3, 4, {0, 1, 2, 1, 0}, 3},
        {"the marker's entry names the last stored", {0, 255}, 4, 3, 1, {0, 2}, 3},
        {"song length 0", {255}, 4, 2, 0, {1}, 2},
        {"entries after the song", {0, 255, 7, 3}, 4, 1, 1, {0, 0, 7, 3}, 8},
        {"a second marker", {0, 255, 1, 255, 2}, 4, 3, 1, {0, 0, 1, 0, 2}, 3},
        {"beyond what 8 channels hold", {40, 31, 255}, 8, 1, 2, {0, 31, 0}, 32},
        {"beyond what 6 channels hold", {42, 41, 255}, 6, 1, 2, {0, 41, 0}, 42},
    };
    for (const Case& c : cases) {
        KvlBuilder kvl(c.Channels);
        kvl.Orders = {};
        std::copy(c.Orders.begin(), c.Orders.end(), kvl.Orders.begin());
        for (std::size_t p = 0; p < c.Stored; ++p) {
            kvl.SetCell(p, 63, c.Channels - 1, {.Note = static_cast<std::uint8_t>(p)});
        }
        const Converted converted = Convert(kvl);
        std::array<std::uint8_t, 128> entries{};
        std::copy(c.Entries.begin(), c.Entries.end(), entries.begin());
        EXPECT_EQ(converted.Mod.SongLength, c.SongLength) << c.Label;
        EXPECT_EQ(converted.Mod.Orders, entries) << c.Label;
        EXPECT_EQ(converted.Mod.Patterns.size(), c.Patterns * 256 * c.Channels) << c.Label;
        for (std::size_t p = 0; p < c.Patterns; ++p) {
            const ModCell cell = converted.Mod.Cell(p, 63, c.Channels - 1);
            EXPECT_EQ(cell.Period, p < c.Stored ? TrackerPeriods[p] : 0)
                << c.Label << " pattern " << p;
        }
    }
}

TEST(WriteMod, SongLengthsFrom127OnAndNoEndMarker) {
    constexpr std::size_t NoMarker = 256;
    for (const std::size_t song_length : {127, 128, 129, 200, 255, 256}) {
        KvlBuilder kvl;
        kvl.Orders = {};
        for (std::size_t i = 0; i < 128; ++i) {
            kvl.Orders[i] = static_cast<std::uint8_t>(i % 3);
        }
        if (song_length != NoMarker) {
            kvl.Orders[song_length] = 255;
        }
        kvl.SetPatternCount(3);
        const Converted converted = Convert(kvl);
        const std::string label = "song length " + std::to_string(song_length);
        EXPECT_EQ(converted.Mod.SongLength, song_length == NoMarker ? 128 : song_length) << label;
        for (std::size_t i = 0; i < 128; ++i) {
            // Another entry names pattern 2, so the marker's own entry is 0.
            EXPECT_EQ(converted.Mod.Orders[i], i == song_length ? 0 : i % 3) << label << " " << i;
        }
        EXPECT_EQ(converted.Mod.Patterns.size(), 3u * 1024) << label;
    }
}

TEST(WriteMod, SignatureRestartByteAndPatternsForEachChannelCount) {
    const std::vector<std::pair<std::size_t, std::string>> signatures = {
        {4, "M.K."}, {6, "6CHN"}, {8, "8CHN"}};
    for (const auto& [channels, signature] : signatures) {
        KvlBuilder kvl(channels);
        kvl.Orders = {0, 4, 1, 255};
        kvl.SetCell(1, 0, channels - 1, {.Note = 24, .Instrument = 0});
        const Converted converted = Convert(kvl);
        EXPECT_EQ(converted.Mod.Signature, signature);
        EXPECT_EQ(converted.Mod.RestartByte, 127);
        // Patterns 0 to 4: the two stored ones, then three empty ones.
        ASSERT_EQ(converted.Mod.Patterns.size(), 5 * 256 * channels);
        const std::size_t pattern_bytes = 256 * channels;
        EXPECT_EQ(
            Bytes(converted.Mod.Patterns.begin() + 2 * pattern_bytes, converted.Mod.Patterns.end()),
            Bytes(3 * pattern_bytes, 0));
        EXPECT_EQ(converted.Mod.Cell(1, 0, channels - 1).Period, 428);
        EXPECT_EQ(converted.File.size(), 1084 + 5 * pattern_bytes);
    }
}

}  // namespace
