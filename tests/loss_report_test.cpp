// SPDX-License-Identifier: MIT
// The verbose report: what it counts in the source, and the lines a run prints with -v.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/mod_to_kvl_report.h"
#include "mod/mod_losses.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "veldran/run.h"

namespace {

// Encodes one cell and tallies it into a fresh ModToKvlLosses, so the counts belong to that cell
// alone and nothing carries over from case to case.
ModToKvlLosses TallyOf(const ModCell& cell) {
    const auto bytes = EncodeModCell(cell);
    ModToKvlLosses tally;
    TallyModCellLosses(tally, bytes);
    return tally;
}

// Extended holds a counter per kind of extended effect, indexed by the parameter's high nibble.
// The sum shows whether a cell was counted at all; the test below checks separately that it landed
// in the right slot.
std::uint32_t ExtendedTotal(const ModToKvlLosses& tally) {
    std::uint32_t total = 0;
    for (const auto count : tally.Extended) {
        total += count;
    }
    return total;
}

TEST(ModToKvlLosses, EachCellCountsWhereItsInformationIsLostAndOnlyThere) {
    // Beside the cell stand the counts it must produce. Every counter is compared for every cell,
    // so a cell counted under one heading must also leave the others at 0.
    struct Case {
        ModCell Cell;
        std::uint32_t Panning, Extended, BreakRows, LoudVolumes, PeriodsAboveTable;
    };
    // Cells sit in pairs around each limit: period 1712 is kept and 1713 counts, volume 64 is kept
    // and 65 counts. A volume counts by its raw byte, not by the result: 0xC0 keeps its low 7
    // bits, 0x40, which is exactly 64, yet it is still a loss because the source said 192. Panning
    // and extended effects count even with parameter 0, while a pattern break counts only when its
    // parameter is not 0.
    const std::vector<Case> cases = {
        {{.Period = 1712}, 0, 0, 0, 0, 0},
        {{.Period = 1713}, 0, 0, 0, 0, 1},
        {{.Period = 4095, .Instrument = 3}, 0, 0, 0, 0, 1},
        {{.Period = 57}, 0, 0, 0, 0, 0},  // below the table's last entry: still a note
        {{.Effect = 8, .Parameter = 0}, 1, 0, 0, 0, 0},
        {{.Effect = 8, .Parameter = 0xFF}, 1, 0, 0, 0, 0},
        {{.Effect = 14, .Parameter = 0x00}, 0, 1, 0, 0, 0},
        {{.Effect = 14, .Parameter = 0xF3}, 0, 1, 0, 0, 0},
        {{.Effect = 13, .Parameter = 0}, 0, 0, 0, 0, 0},
        {{.Effect = 13, .Parameter = 0x01}, 0, 0, 1, 0, 0},
        {{.Effect = 12, .Parameter = 64}, 0, 0, 0, 0, 0},
        {{.Effect = 12, .Parameter = 65}, 0, 0, 0, 1, 0},
        {{.Effect = 12, .Parameter = 0x80}, 0, 0, 0, 1, 0},  // masked to 0
        {{.Effect = 12, .Parameter = 0xC0}, 0, 0, 0, 1, 0},  // masked to 64
        {{.Effect = 12, .Parameter = 0xFF}, 0, 0, 0, 1, 0},
        {{.Period = 2000, .Effect = 8, .Parameter = 1}, 1, 0, 0, 0, 1},
        {{.Effect = 0, .Parameter = 0x37}, 0, 0, 0, 0, 0},
        {{.Effect = 11, .Parameter = 0xFF}, 0, 0, 0, 0, 0},
        {{.Effect = 15, .Parameter = 0xFF}, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ModToKvlLosses tally = TallyOf(c.Cell);
        const std::string label = std::to_string(c.Cell.Period) + " " +
                                  std::to_string(c.Cell.Effect) + " " +
                                  std::to_string(c.Cell.Parameter);
        EXPECT_EQ(tally.Panning, c.Panning) << label;
        EXPECT_EQ(ExtendedTotal(tally), c.Extended) << label;
        EXPECT_EQ(tally.BreakRows, c.BreakRows) << label;
        EXPECT_EQ(tally.LoudVolumes, c.LoudVolumes) << label;
        EXPECT_EQ(tally.PeriodsAboveTable, c.PeriodsAboveTable) << label;
        // Looked up only for extended effects, since for other effects the high nibble does not
        // select a counter. Parameter 0xF3 gives slot 15; with the total already checked to be 1,
        // a 1 there means no other slot was touched.
        if (c.Extended != 0) {
            EXPECT_EQ(tally.Extended[c.Cell.Parameter >> 4], 1u) << label;
        }
    }
}

// A sample's settings by what the way back does with them: a finetune byte other than 0 is lost
// whole, a loop past the end is lost or cut, and in an empty slot either is a setting the slot
// cannot keep; a loop length of 0 comes back as 1, with a body or without.
TEST(ModToKvlLosses, EachSampleSettingCountsWhereTheWayBackChangesIt) {
    // Lengths and loop points are in words of two bytes, as the sample header stores them. The
    // first four fields go into the header and the last six are the counts expected from it.
    struct Case {
        std::uint16_t LengthWords;
        std::uint8_t Finetune;
        std::uint16_t LoopStartWords, LoopLengthWords;
        std::uint32_t Finetunes, LoopsPastEnd, LoopsCut, LengthsZero, ZeroWithoutBody, Empty;
    };
    // With 100 words, a loop at 99 of 2 words ends at 101 and is cut, while one at 98 ends at 100
    // and is kept. A loop that starts at 100 counts as lost and not also as cut. The sum must not
    // wrap at 16 bits: 50 + 65535 is 65585, which would wrap to 49 and look like a loop inside the
    // sample. Without a body, a finetune counts under Empty and not under Finetunes, but a loop
    // length of 0 counts in both LengthsZero and ZeroWithoutBody.
    const std::vector<Case> cases = {
        {100, 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {100, 0x01, 0, 1, 1, 0, 0, 0, 0, 0},
        {100, 0x10, 0, 1, 1, 0, 0, 0, 0, 0},  // the high nibble is no finetune, but is lost
        {100, 0, 99, 2, 0, 0, 1, 0, 0, 0},    // from the last word, one word past the end
        {100, 0, 98, 2, 0, 0, 0, 0, 0, 0},    // ends at the end
        {100, 0, 100, 2, 0, 1, 0, 0, 0, 0},   // starts at the end
        {100, 0, 500, 0xFFFF, 0, 1, 0, 0, 0, 0},
        {100, 0, 50, 0xFFFF, 0, 0, 1, 0, 0, 0},  // start and length above 65,535 words
        {100, 0, 100, 1, 0, 0, 0, 0, 0, 0},      // a loop of one word is no loop
        {100, 0, 100, 0, 0, 0, 0, 1, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 1, 1, 0},
        {0, 0x05, 0, 1, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 4, 0, 0, 0, 0, 0, 1},
        {0, 0, 7, 1, 0, 0, 0, 0, 0, 0},  // a loop start alone comes back as it is
    };
    for (const auto& c : cases) {
        ModBuilder module;
        // Slot 30 is the last of the 31, so a tally that stops early misses it. The other slots
        // keep the builder's defaults, which must count nothing for the rows of zeros to hold.
        ModSample& sample = module.Samples[30];
        // Only the header fields are set and no body is added: the header tally is handed the
        // header bytes alone, so the length field decides whether a slot has a body.
        sample.LengthWords = c.LengthWords;
        sample.Finetune = c.Finetune;
        sample.LoopStartWords = c.LoopStartWords;
        sample.LoopLengthWords = c.LoopLengthWords;
        const Bytes file = module.Build();
        ModToKvlLosses tally;
        // The span has a fixed extent, so the built file must hold at least HeaderSize bytes;
        // nothing checks that here.
        TallyModHeaderLosses(tally, std::span<const std::uint8_t, ModLayout::HeaderSize>(
                                        file.data(), ModLayout::HeaderSize));
        const std::string label = std::to_string(c.LengthWords) + " " + std::to_string(c.Finetune) +
                                  " " + std::to_string(c.LoopStartWords) + " " +
                                  std::to_string(c.LoopLengthWords);
        EXPECT_EQ(tally.Finetunes, c.Finetunes) << label;
        EXPECT_EQ(tally.LoopsPastEnd, c.LoopsPastEnd) << label;
        EXPECT_EQ(tally.LoopsCutAtEnd, c.LoopsCut) << label;
        EXPECT_EQ(tally.LoopLengthsZero, c.LengthsZero) << label;
        EXPECT_EQ(tally.LoopLengthsZeroWithoutBody, c.ZeroWithoutBody) << label;
        EXPECT_EQ(tally.EmptySlotSettings, c.Empty) << label;
    }
}

// Builds the whole module but passes only its first HeaderSize bytes to the tally, so pattern
// cells and sample bodies cannot affect the counts.
ModToKvlLosses HeaderTallyOf(const ModBuilder& module) {
    const Bytes file = module.Build();
    ModToKvlLosses tally;
    TallyModHeaderLosses(tally, std::span<const std::uint8_t, ModLayout::HeaderSize>(
                                    file.data(), ModLayout::HeaderSize));
    return tally;
}

// The restart byte names a position when it is inside the song and after its first position;
// 0 and 127 are what trackers write for none.
TEST(ModToKvlLosses, ARestartByteCountsWhenItNamesAPositionInsideTheSong) {
    // RestartPosition is the position itself, not a count, and 0 stands for no restart worth
    // reporting.
    struct Case {
        std::uint8_t SongLength, RestartByte, RestartPosition;
    };
    // A song of 4 positions has 0 to 3, so restart byte 3 counts and 4 does not. In a song of 128,
    // 127 would be a real position but still means none, while 126 counts. A song length above 128
    // does not widen the range: 150 in a song of 200 gives 0, though 120 in a song of 255 is
    // reported.
    const std::vector<Case> cases = {
        {20, 14, 14}, {4, 1, 1}, {4, 3, 3},       {4, 4, 0},     {4, 0, 0},     {4, 127, 0},
        {4, 200, 0},  {0, 5, 0}, {128, 126, 126}, {128, 127, 0}, {200, 150, 0}, {255, 120, 120},
    };
    for (const Case& c : cases) {
        ModBuilder module;
        module.SongLength = c.SongLength;
        module.RestartByte = c.RestartByte;
        // The int casts make the bytes print as numbers in a failure message; a uint8_t would be
        // streamed as a character.
        EXPECT_EQ(HeaderTallyOf(module).RestartPosition, c.RestartPosition)
            << int{c.SongLength} << " positions, restart byte " << int{c.RestartByte};
    }
}

// A text field counts when a byte other than NUL or space follows its first NUL, in the title
// and in every name, of an empty slot too.
TEST(ModToKvlLosses, ATextCountsWhenTextFollowsItsFirstNul) {
    // The strings with NUL bytes need an explicit length, because construction from a plain
    // literal stops at the first NUL and would drop the very text under test. A byte such as 0x01
    // counts although it is not printable; spaces and further NULs do not.
    const std::vector<std::pair<std::string, bool>> fields = {
        {std::string("ab\0xy", 5), true},
        {std::string("\0abc", 4), true},
        {std::string("ab\0\0\0\x01", 6), true},
        {std::string("ab\0 \0 ", 6), false},
        {"no NUL at all", false},
        {"", false},
        {std::string("twenty-two bytes\0 .!", 20), true},
    };
    for (const auto& [field, counts] : fields) {
        // The same field goes into the title, the name of slot 0, which has no body, and the name
        // of slot 30, which has one. That gives 1 title and 2 names, so a tally that skipped empty
        // slots would show 1 name.
        ModBuilder module;
        module.Title = field;
        module.Samples[0].Name = field;
        module.SetSample(30, field, Bytes(4, 1));
        const ModToKvlLosses tally = HeaderTallyOf(module);
        EXPECT_EQ(tally.TitlesWithTextAfterNul, counts ? 1u : 0u) << field;
        EXPECT_EQ(tally.NamesWithTextAfterNul, counts ? 2u : 0u) << field;
    }
}

// The wording of the two lines for texts and the restart position, and the count each item
// carries.
TEST(VerboseReport, TheTextAndRestartLinesSayWhatIsLost) {
    // The first three fields are written straight into a tally, and Lines and Counts are what the
    // report items must then hold, in the same order.
    struct Case {
        std::uint8_t Titles;
        std::uint32_t Names;
        std::uint8_t Restart;
        std::vector<std::string> Lines;
        std::vector<std::uint32_t> Counts;
    };
    // The restart line comes before the text line. Its count is the position, 14, while the text
    // line adds names and title together: 3 + 1 gives 4. The verb follows that sum, so one name
    // alone \"holds\" but one name and the title \"hold\".
    const std::vector<Case> cases = {
        {1, 0, 0, {"the title holds bytes after a NUL byte: dropped"}, {1}},
        {0, 1, 0, {"1 name holds bytes after a NUL byte: dropped"}, {1}},
        {0, 2, 0, {"2 names hold bytes after a NUL byte: dropped"}, {2}},
        {1, 1, 0, {"1 name and the title hold bytes after a NUL byte: dropped"}, {2}},
        {1,
         3,
         14,
         {"restart position 14: the KVL song restarts from position 0",
          "3 names and the title hold bytes after a NUL byte: dropped"},
         {14, 4}},
        {0, 0, 1, {"restart position 1: the KVL song restarts from position 0"}, {1}},
    };
    for (const Case& c : cases) {
        ModToKvlLosses tally;
        tally.TitlesWithTextAfterNul = c.Titles;
        tally.NamesWithTextAfterNul = c.Names;
        tally.RestartPosition = c.Restart;
        std::vector<std::string> lines;
        std::vector<std::uint32_t> counts;
        // Whole lists are compared, so a counter left at 0 must produce no item at all rather than
        // a line that says 0.
        for (const LossItem& item : ModToKvlLossItems(tally, 20, 4)) {
            lines.push_back(item.Text);
            counts.push_back(item.Count);
        }
        EXPECT_EQ(lines, c.Lines);
        EXPECT_EQ(counts, c.Counts);
    }
}

// Puts the blank line and the banner in front of the given lines, as a run prints them with or
// without -v. Comparing the result with the full output also catches lines that should not be
// there.
std::vector<std::string> Expected(std::vector<std::string> report) {
    report.insert(report.begin(), {"", std::string(VeldranBanner)});
    return report;
}

// Takes the byte count from the file on disk, so it can only be called after the run has written
// the target; file_size throws when the file is missing. The tests assert the exit code first for
// that reason.
std::string Summary(const std::string& counts, const std::filesystem::path& target) {
    return "SONG.MOD -> SONG.KVL: " + counts + ", " +
           std::to_string(std::filesystem::file_size(target)) + " bytes";
}

// Each kind of loss once, beside the values just inside each limit.
ModBuilder EachLossOnce() {
    ModBuilder module;
    module.SetOrders({0, 1});
    // The note and instrument here are ordinary, so only the panning effect of this cell is lost.
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1, .Effect = 8, .Parameter = 0x80});
    module.SetCell(0, 1, 0, {.Effect = 14, .Parameter = 0x91});
    module.SetCell(0, 2, 0, {.Effect = 13, .Parameter = 0x10});
    module.SetCell(0, 3, 1, {.Effect = 12, .Parameter = 0x80});
    module.SetCell(0, 4, 2, {.Period = 1713, .Instrument = 2});
    // This cell and the next two hold the last values that are kept: period 1712, volume 64 and a
    // break to row 0. If a limit moved by one, a count in the report would become 2.
    module.SetCell(0, 5, 3, {.Period = 1712, .Instrument = 2});
    module.SetCell(0, 6, 3, {.Effect = 12, .Parameter = 64});
    module.SetCell(0, 7, 3, {.Effect = 13, .Parameter = 0});
    module.SetPatternCount(2);  // pattern 1 is read and left empty
    module.RestartByte = 1;     // restarts at the second of the two positions
    module.Title = std::string("each\0once", 9);
    // The body of 100 bytes is 50 words, so a loop start of 50 lies exactly at the end and the
    // loop is lost.
    ModSample& first = module.SetSample(0, std::string("lossy\0!", 7), Bytes(100, 1));
    first.Finetune = 0x0F;
    first.LoopStartWords = 50;
    first.LoopLengthWords = 2;
    ModSample& second = module.SetSample(1, "kept", Bytes(100, 2));
    // Only the high nibble is set, which still counts, so the report gives 2 finetunes. The loop
    // below runs from word 49 to 51 in a sample of 50 words and is cut by one word.
    second.Finetune = 0x10;
    second.LoopStartWords = 49;
    second.LoopLengthWords = 2;
    // Counted as a setting of an empty slot and not as a third finetune.
    module.Samples[2].Finetune = 5;  // no body
    return module;
}

TEST(VerboseReport, ASongWithEachLossOnceGetsEachLineOnce) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", EachLossOnce().Build());
    const RunOutput run = RunIn(dir.Path, {"-v", "SONG"});
    ASSERT_EQ(run.Code, ConverterExit::Converted) << run.Console;
    // The 200 bytes are the two sample bodies and the 1024 are one pattern of 64 rows by 4
    // channels at 4 bytes a cell. A second 1024 would mean that the empty pattern 1 had been
    // stored.
    EXPECT_EQ(std::filesystem::file_size(dir / "SONG.KVL"), 3197u + 1024u + 200u);
    EXPECT_EQ(run.Lines,
              Expected({
                  Summary("4 channels, 1 of 2 patterns stored, 2 samples", dir / "SONG.KVL"),
                  "  1 panning effect (8xx) dropped",
                  "  1 extended effect (Exy) dropped: 1 E9x",
                  "  1 pattern break (Dxx) to a row other than 0 now goes to row 0",
                  "  1 set volume above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)",
                  "  1 note with a period above 1712 (below the lowest note) lost",
                  "  2 samples with a non-zero finetune: finetune ignored",
                  "  1 sample loop starts at or beyond its sample's end: the loop is lost",
                  "  1 sample loop ends past its sample's end: the KVL loop ends there",
                  "  1 slot without a body holds a finetune or a loop: not kept",
                  "  restart position 1: the KVL song restarts from position 0",
                  "  1 name and the title hold bytes after a NUL byte: dropped",
              }));

    // The same run without -v says nothing after the banner and writes the same file.
    const Bytes verbose_target = ReadFile(dir / "SONG.KVL").value();
    // This run replaces the same SONG.KVL, so the verbose run's bytes had to be read before it.
    const RunOutput quiet = RunIn(dir.Path, {"SONG"});
    EXPECT_EQ(quiet.Code, ConverterExit::Converted);
    EXPECT_EQ(quiet.Lines, Expected({}));
    EXPECT_EQ(ReadFile(dir / "SONG.KVL").value(), verbose_target);
}

TEST(VerboseReport, CountsCoverEveryCellOfThePatternsReadStoredOrNot) {
    ModBuilder module(6);
    // Pattern 1 is in no position of the song, yet it is read because pattern 2 follows it, and
    // its losses count. Pattern 2 is played but not stored, and its losses count too, which gives
    // 2 of 3 patterns stored.
    module.SetOrders({0, 2});
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1, .Effect = 12, .Parameter = 65});
    // The last row and last channel of the pattern, so a tally that stops one cell short gives 1
    // loud volume instead of 2.
    module.SetCell(0, 63, 5, {.Effect = 12, .Parameter = 0xFF});
    module.SetCell(0, 10, 2, {.Effect = 13, .Parameter = 0x01});
    module.SetCell(0, 11, 2, {.Effect = 13, .Parameter = 0x63});
    module.SetCell(1, 0, 0, {.Effect = 8, .Parameter = 0});
    module.SetCell(1, 1, 0, {.Effect = 8, .Parameter = 0xFF});
    // The period is lost but the instrument number remains, and that keeps the pattern from coming
    // out empty.
    module.SetCell(1, 2, 1, {.Period = 4095, .Instrument = 4});  // keeps pattern 1 stored
    module.SetCell(1, 3, 1, {.Period = 4095});
    module.SetCell(1, 4, 1, {.Period = 1800});
    // Pattern 2 holds only what is dropped, so it comes out empty and is not stored.
    module.SetCell(2, 0, 0, {.Effect = 14, .Parameter = 0x00});
    // Parameters 0x00, 0x05 and 0x0F share the high nibble 0 and are reported together as 3 E0x.
    // With two of 0xC and one of 0xF the total is 6, and kinds that do not occur are not listed.
    module.SetCell(2, 0, 1, {.Effect = 14, .Parameter = 0x05});
    module.SetCell(2, 0, 2, {.Effect = 14, .Parameter = 0x0F});
    module.SetCell(2, 5, 3, {.Effect = 14, .Parameter = 0xC1});
    module.SetCell(2, 6, 4, {.Effect = 14, .Parameter = 0xC2});
    module.SetCell(2, 7, 5, {.Effect = 14, .Parameter = 0xF0});
    module.SetCell(2, 8, 5, {.Effect = 8, .Parameter = 0x40});
    for (const std::size_t slot : {3, 7, 30}) {
        module.SetSample(slot, "", Bytes(20, 0)).Finetune = static_cast<std::uint8_t>(slot);
    }
    // The bodies are 20 bytes, or 10 words, and the loops start at words 12 and 15, beyond the
    // end, so both are lost.
    for (const std::size_t slot : {4, 5}) {
        ModSample& sample = module.SetSample(slot, "", Bytes(20, 0));
        sample.LoopStartWords = static_cast<std::uint16_t>(slot * 3);
        sample.LoopLengthWords = 2;
    }
    TempDir dir;
    WriteFile(dir / "SONG.MOD", module.Build());
    // The switch is given in its long form and after the file name here, while other tests use -v
    // or put it first.
    const RunOutput run = RunIn(dir.Path, {"SONG", "--verbose"});
    ASSERT_EQ(run.Code, ConverterExit::Converted) << run.Console;
    EXPECT_EQ(
        run.Lines,
        Expected({
            Summary("6 channels, 2 of 3 patterns stored, 5 samples", dir / "SONG.KVL"),
            "  3 panning effects (8xx) dropped",
            "  6 extended effects (Exy) dropped: 3 E0x, 2 ECx, 1 EFx",
            "  2 pattern breaks (Dxx) to a row other than 0 now go to row 0",
            "  2 set volumes above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)",
            "  3 notes with a period above 1712 (below the lowest note) lost",
            "  3 samples with a non-zero finetune: finetune ignored",
            "  2 sample loops start at or beyond their sample's end: the loops are lost",
        }));
}

TEST(VerboseReport, ASongThatLosesNothingGetsOnlyTheSummary) {
    ModBuilder module(8);
    module.SetOrders({0});
    // Period and volume are at the largest values that are kept, and instrument 31 is the highest
    // slot number. That slot has no body, which is not reported as a loss.
    module.SetCell(0, 0, 0, {.Period = 1712, .Instrument = 31, .Effect = 12, .Parameter = 64});
    module.SetCell(0, 1, 7, {.Period = 56, .Effect = 13, .Parameter = 0});
    module.SetCell(0, 2, 3, {.Effect = 15, .Parameter = 6});
    // The 64 bytes are 32 words, so this loop starts at the last word, and its length of 1 set on
    // the next line makes it no loop. A length of 2 would be cut and reported.
    module.SetSample(0, "", Bytes(64, 3)).LoopStartWords = 31;
    module.Samples[0].LoopLengthWords = 1;
    module.Samples[1].LoopStartWords = 7;  // an empty slot's loop start alone is kept
    // Text padded with NUL bytes, as trackers write it; 127 is what the way back writes too.
    module.Title = std::string("title\0\0\0", 8);
    module.Samples[2].Name = std::string("a name", 6);
    module.RestartByte = 127;
    TempDir dir;
    WriteFile(dir / "SONG.MOD", module.Build());
    const RunOutput run = RunIn(dir.Path, {"--verbose", "SONG", "SONG.KVL"});
    ASSERT_EQ(run.Code, ConverterExit::Converted) << run.Console;
    EXPECT_EQ(run.Lines,
              Expected({Summary("8 channels, 1 of 1 pattern stored, 1 sample", dir / "SONG.KVL")}));
}

// The order list of a MOD module has 128 entries; the song length byte can say more. The
// positions past 128 then play the KVL module's entries there, which are pattern 0: the report
// says so, and a song length of 128 or less gets no such line.
TEST(VerboseReport, ASongLengthAbove128SaysWhatThePositionsAfter128Play) {
    // Positions count from 0, so a song length of 200 ends at position 199. Length 129 leaves a
    // single position past the list, which changes the wording to the singular, and an empty
    // string means no line is expected.
    const std::vector<std::pair<std::uint8_t, std::string>> cases = {
        {200, "  song length 200 is above 128: positions 128-199 play pattern 0"},
        {129, "  song length 129 is above 128: position 128 plays pattern 0"},
        {255, "  song length 255 is above 128: positions 128-254 play pattern 0"},
        {128, ""},
    };
    for (const auto& [length, line] : cases) {
        ModBuilder module;
        module.SetOrders({0});
        // Set after SetOrders, so that the length byte is the tested value and not the number of
        // orders given.
        module.SongLength = length;
        TempDir dir;
        WriteFile(dir / "SONG.MOD", module.Build());
        const RunOutput run = RunIn(dir.Path, {"-v", "SONG"});
        ASSERT_EQ(run.Code, ConverterExit::Converted) << run.Console;
        std::vector<std::string> expected = {
            Summary("4 channels, 1 of 1 pattern stored, 0 samples", dir / "SONG.KVL")};
        // For length 128 nothing is added, so the comparison requires the summary to be the only
        // line of the report.
        if (!line.empty()) {
            expected.push_back(line);
        }
        EXPECT_EQ(run.Lines, Expected(expected)) << int{length};
    }
}

TEST(VerboseReport, ACellCutOffByTheEndOfTheFileIsNotCounted) {
    ModBuilder module;
    // Channel 3 of rows 62 and 63 holds a panning effect, and the second is the last cell in the
    // file because no sample bodies follow the patterns.
    module.SetCell(0, 62, 3, {.Effect = 8, .Parameter = 1});
    module.SetCell(0, 63, 3, {.Effect = 8, .Parameter = 2});
    Bytes file = module.Build();
    file.pop_back();  // the last cell loses its last byte
    TempDir dir;
    WriteFile(dir / "SONG.MOD", file);
    const RunOutput run = RunIn(dir.Path, {"-v", "SONG"});
    ASSERT_EQ(run.Code, ConverterExit::Converted) << run.Console;
    // The cut cell still has its effect number and lacks only its parameter byte, yet it is not
    // counted: 1 panning effect, not 2. The warning comes before the summary, and the run still
    // ends as converted.
    EXPECT_EQ(run.Lines,
              Expected({"Warning: source file is truncated, missing data filled with silence.",
                        Summary("4 channels, 1 of 1 pattern stored, 0 samples", dir / "SONG.KVL"),
                        "  1 panning effect (8xx) dropped"}));
}

TEST(VerboseReport, AFailedRunPrintsItsMessageAndNoReport) {
    TempDir dir;
    ModBuilder module;
    // This cell would give a report line if the conversion succeeded, so its absence from the
    // output below means something.
    module.SetCell(0, 0, 0, {.Effect = 8});
    WriteFile(dir / "SONG.MOD", module.Build());
    std::filesystem::create_directory(dir / "SONG.KVL");  // cannot be replaced by a file
    // The same builder is changed only after SONG.MOD has been written, so that file keeps its
    // single pattern. Patterns 0 to 64 make 65, one more than fits with 4 channels.
    module.SetOrders({0, 64});
    module.SetPatternCount(65);
    WriteFile(dir / "BIG.MOD", module.Build());
    WriteFile(dir / "ODD.MOD", Bytes(2000, 0));
    struct Failed {
        std::string Name;
        ConverterExit Code;
        std::string Message;
    };
    // The system's part of the message comes from the error itself and is not spelled out here,
    // since its wording depends on the platform.
    const std::string cannot_write = "Cannot write SONG.KVL: " + ErrorText(IsADirectoryError());
    const std::vector<Failed> runs = {
        {"MISSING", ConverterExit::CannotOpen, "File not found."},
        {"ODD", ConverterExit::NotAModule, "Unknown module type"},
        {"BIG", ConverterExit::DoesNotFit,
         "Too many patterns: 65 used, at most 64 fit with 4 channels."},
        {"SONG", ConverterExit::CannotWrite, cannot_write},
    };
    // The runs share one directory, and each must fail for its own reason with its own exit code.
    // The exact comparison with three lines excludes a summary or loss lines, even for SONG, whose
    // source is valid and whose failure is in writing the target.
    for (const auto& run : runs) {
        const RunOutput said = RunIn(dir.Path, {"-v", run.Name});
        EXPECT_EQ(said.Code, run.Code) << run.Name;
        EXPECT_EQ(said.Lines,
                  (std::vector<std::string>{"", std::string(VeldranBanner), run.Message}))
            << run.Name;
    }
}

}  // namespace
