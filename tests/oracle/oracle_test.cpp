// SPDX-License-Identifier: MIT
// The oracle test: every module built here is converted with the project's own code and
// compared with libxmp's reading of it, and must agree. First, small fixtures that show what
// libxmp itself changes on load, which the comparison accounts for.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "kvl/kvl_layout.h"
#include "tests/oracle/collection_report.h"
#include "tests/oracle/libxmp_module.h"
#include "tests/oracle/oracle_compare.h"
#include "tests/support/mod_builder.h"
#include "tests/support/suite_shapes.h"
#include "tests/support/test_files.h"

namespace {

// Builds MOD modules in memory and checks in three stages that the conversion and libxmp read them
// alike. The Libxmp fixtures pin down how the reader itself alters notes, effects, loops and
// sample bytes, because CheckModule's allowances rest on those facts. The Oracle tests then send
// whole modules through CheckModule, and one of them damages a good KVL file field by field to
// show that the comparison notices. The OracleCheck tests run the command as a separate process on
// temporary folders and compare its exit code and printed lines exactly, except the last, which
// feeds CollectionReport by hand.
constexpr std::uint8_t SetVolume = 0xC;
constexpr std::size_t Rows = 64;

// Moving the accumulator into each step reuses its buffer instead of copying the growing text. An
// empty list gives an empty string, so a passing check has nothing to print.
std::string Joined(const std::vector<std::string>& lines) {
    return std::accumulate(
        lines.begin(), lines.end(), std::string(),
        [](std::string all, const std::string& line) { return std::move(all) + line + "\n"; });
}

// For fixtures that must load: a refusal becomes an exception carrying libxmp's error, which fails
// the test before an empty optional is read. Tests that expect a refusal call LoadWithLibxmp
// themselves.
LibxmpModule Libxmp(const Bytes& bytes) {
    LibxmpLoad loaded = LoadWithLibxmp(bytes);
    if (!loaded.Module) {
        throw std::runtime_error(loaded.Error);
    }
    return *loaded.Module;
}

// The ASSERT leaves this helper and not the test that called it, so a caller's loop goes on to its
// next module after a failure. The outcome is checked first because a refused module also reports
// no mismatches, and the cell count because a comparison that looked at nothing would agree too.
void ExpectAgreement(const std::string& name, const Bytes& module) {
    const OracleReport report = CheckModule(name, module);
    ASSERT_EQ(report.Outcome, OracleOutcome::Compared) << name << ": " << report.Reason;
    EXPECT_EQ(report.MismatchCount, 0u) << Joined(report.Mismatches);
    EXPECT_GT(report.Cells, 0u) << name;
}

// ---------------------------------------------------------------------------------------------
// What libxmp does on load.

TEST(Libxmp, NumbersTheTablePeriodsOneByOneFromTheNoteOffset) {
    ModBuilder module;
    CellWriter cells{module};
    // CellWriter chooses the place of each cell; the loop below relies on it filling channels
    // first, then rows, then patterns.
    for (std::uint16_t period : TablePeriods) {
        cells.Put({.Period = period, .Instrument = 1});
    }
    const LibxmpModule read = Libxmp(module.Build());
    for (std::size_t note = 0; note < TablePeriods.size(); ++note) {
        // A pattern of four channels has 64 * 4 = 256 cells, so the index splits into pattern, row
        // and channel. Index 37 is pattern 0, row 9, channel 1, and libxmp must number it 37 + 37
        // = 74.
        EXPECT_EQ(read.Cell(note / 256, note % 256 / 4, note % 4).Note, note + LibxmpNoteOffset)
            << "period " << TablePeriods[note];
    }
}

TEST(Libxmp, TakesAPeriodBetweenEntriesToTheNearestNote) {
    ModBuilder module;
    module.SetCell(0, 0, 0, {.Period = 862, .Instrument = 1});  // just above 856
    module.SetCell(0, 0, 1, {.Period = 850, .Instrument = 1});  // just below 856
    const LibxmpModule read = Libxmp(module.Build());
    // Period 856 is half of 1712, one octave up, so it is KVL note 12 and libxmp's 49. Both test
    // periods lie 6 away from it, one on each side, which shows that the nearest entry wins rather
    // than the next one in a fixed direction.
    EXPECT_EQ(read.Cell(0, 0, 0).Note, 12 + LibxmpNoteOffset);
    EXPECT_EQ(read.Cell(0, 0, 1).Note, 12 + LibxmpNoteOffset);
}

TEST(Libxmp, RefusesASampleVolumeAbove64OrAFinetuneAbove15) {
    // The first case sits on both limits and loads. Each of the others goes one past a single
    // limit and keeps the other value in range, so the refusal has one possible cause.
    for (const auto& [volume, finetune, loads] :
         std::vector<std::tuple<int, int, bool>>{{64, 15, true}, {65, 0, false}, {0, 16, false}}) {
        ModBuilder module;
        ModSample& sample = module.SetSample(0, "s", Bytes(8, 1));
        sample.Volume = static_cast<std::uint8_t>(volume);
        sample.Finetune = static_cast<std::uint8_t>(finetune);
        EXPECT_EQ(LoadWithLibxmp(module.Build()).Module.has_value(), loads)
            << "volume " << volume << ", finetune " << finetune;
    }
}

TEST(Libxmp, ShowsSomeEffectsAsOthersOrAsNone) {
    struct Case {
        const char* Signature;
        std::uint8_t Effect, Parameter, ShownEffect, ShownParameter;
    };
    // Slides with parameter 0 vanish, but 5 and 6 combine a volume slide with tone portamento or
    // vibrato, so with parameter 0 that other half remains and shows as 3 or 4. The cases whose
    // shown values equal the written ones are controls: a nonzero parameter survives, even volume
    // 0xFF, and so does vibrato under FLT4, while 7, 9 and E are dropped there.
    const std::vector<Case> cases = {
        {"M.K.", 0x1, 0x00, 0x0, 0x00}, {"M.K.", 0x2, 0x00, 0x0, 0x00},
        {"M.K.", 0xA, 0x00, 0x0, 0x00}, {"M.K.", 0x5, 0x00, 0x3, 0x00},
        {"M.K.", 0x6, 0x00, 0x4, 0x00}, {"M.K.", 0xE, 0xA0, 0x0, 0x00},
        {"M.K.", 0xE, 0xB0, 0x0, 0x00}, {"M.K.", 0x8, 0x40, 0x0, 0x00},
        {"M.K.", 0x1, 0x01, 0x1, 0x01}, {"M.K.", 0xC, 0xFF, 0xC, 0xFF},
        {"M.K.", 0xD, 0x63, 0xD, 0x63}, {"FLT4", 0x7, 0x12, 0x0, 0x00},
        {"FLT4", 0x9, 0x12, 0x0, 0x00}, {"FLT4", 0xE, 0x12, 0x0, 0x00},
        {"FLT4", 0x4, 0x12, 0x4, 0x12},
    };
    for (const Case& c : cases) {
        ModBuilder module;
        module.Signature = c.Signature;
        module.SetCell(
            0, 0, 0,
            {.Period = 428, .Instrument = 1, .Effect = c.Effect, .Parameter = c.Parameter});
        // The cell is copied out by value, since the module it comes from is a temporary that ends
        // with this statement.
        const LibxmpCell cell = Libxmp(module.Build()).Cell(0, 0, 0);
        // Widened to int because a std::uint8_t streams as a character, not as a number.
        EXPECT_EQ(cell.Effect, c.ShownEffect) << c.Signature << " " << int{c.Effect};
        EXPECT_EQ(cell.Parameter, c.ShownParameter) << c.Signature << " " << int{c.Effect};
    }
}

TEST(Libxmp, LoopsOnlyWhereSampleAndLoopExceedOneWordAndTheLoopStartsInside) {
    struct Case {
        std::uint16_t Length, Start, Loop;  // words
        bool Looped;
        std::size_t LoopStart, LoopEnd;  // as libxmp gives them, in bytes
    };
    // A loop needs a length above 1 word, a sample above 1 word and a start before the sample's
    // end. Its end is cut to the sample: 16 + 24 = 40 words in a sample of 32 gives byte 64. The
    // bounds alone do not tell whether there is a loop, since 8 + 1 is not looped and still comes
    // back as 16 to 18.
    const std::vector<Case> cases = {
        {32, 0, 2, true, 0, 4},    {32, 4, 8, true, 8, 24}, {32, 16, 24, true, 32, 64},
        {32, 31, 2, true, 62, 64}, {2, 1, 2, true, 2, 4},   {32, 0, 1, false, 0, 2},
        {32, 8, 1, false, 16, 18}, {32, 8, 0, false, 0, 0}, {32, 32, 2, false, 0, 0},
        {32, 40, 4, false, 0, 0},  {1, 0, 2, false, 0, 2},  {1, 0, 5, false, 0, 2},
    };
    for (const Case& c : cases) {
        ModBuilder module;
        // The parentheses matter: they ask for that many bytes of value 1, where braces would make
        // a list of two bytes. Lengths are in words, hence the doubling.
        ModSample& sample = module.SetSample(0, "s", Bytes(std::size_t{c.Length} * 2, 1));
        sample.LoopStartWords = c.Start;
        sample.LoopLengthWords = c.Loop;
        const LibxmpSample read = Libxmp(module.Build()).Samples.at(0);
        const std::string label = std::to_string(c.Length) + ": " + std::to_string(c.Start) + "+" +
                                  std::to_string(c.Loop);
        EXPECT_EQ(read.Looped, c.Looped) << label;
        EXPECT_EQ(read.LoopStart, c.LoopStart) << label;
        EXPECT_EQ(read.LoopEnd, c.LoopEnd) << label;
    }
}

TEST(Libxmp, OverwritesTheBytesJustAfterALoopsEnd) {
    ModBuilder module;
    Bytes body(64);
    // Bytes 1 to 64 are all different, so a byte copied from elsewhere in the sample shows up, and
    // its value tells where it came from.
    std::iota(body.begin(), body.end(), 1);
    ModSample& sample = module.SetSample(0, "s", body);
    sample.LoopStartWords = 4;   // byte 8
    sample.LoopLengthWords = 8;  // to byte 24
    const LibxmpSample read = Libxmp(module.Build()).Samples.at(0);
    ASSERT_TRUE(read.Data.has_value());
    for (std::size_t k = 0; k < body.size(); ++k) {
        // Bytes 24 to 27 held 25 to 28 and must now read 9 to 12, the values of bytes 8 to 11. The
        // bytes from 28 on must be untouched, which fixes the guard's length at exactly four.
        const bool guard = k >= 24 && k < 24 + LibxmpLoopGuardBytes;
        // The guard bytes repeat the loop's first bytes.
        EXPECT_EQ((*read.Data)[k], guard ? body[8 + k - 24] : body[k]) << "byte " << k;
    }
}

TEST(Libxmp, RefusesNotesWithInstrumentsAbove31InThreePatterns) {
    // Which is why the instrument modules below keep such notes in at most two patterns.
    for (std::size_t patterns : {2, 3}) {
        ModBuilder module;
        module.SetPatternCount(patterns);
        // Readers take a MOD file's pattern count from the highest number in its order list, so
        // the last order has to name the last pattern. Three patterns give the orders 0, 0, 2; the
        // pattern left out of the list still counts.
        module.SetOrders(std::vector<std::uint8_t>(patterns, 0));
        module.Orders[patterns - 1] = static_cast<std::uint8_t>(patterns - 1);
        for (std::size_t p = 0; p < patterns; ++p) {
            // 32 is the first number past the 31 samples that a MOD file has room for.
            module.SetCell(p, 0, 0, {.Period = 428, .Instrument = 32});
        }
        EXPECT_EQ(LoadWithLibxmp(module.Build()).Module.has_value(), patterns == 2);
    }
}

TEST(Libxmp, KeepsOnlyTheBytesThatACutShortFileHolds) {
    ModBuilder module;
    module.SetSample(0, "a", Bytes(64, 5));
    module.SetSample(1, "b", Bytes(64, 7));
    Bytes bytes = module.Build();
    // Sample bodies come last in the file, in slot order, so the 10 missing bytes are all taken
    // from the second body: 64 - 10 = 54. The first keeps its full length, and the file still
    // loads.
    bytes.resize(bytes.size() - 10);
    const LibxmpModule read = Libxmp(bytes);
    EXPECT_EQ(read.Samples.at(0).Length, 64u);
    EXPECT_EQ(read.Samples.at(1).Length, 54u);
}

// ---------------------------------------------------------------------------------------------
// The oracle over the suite's modules.

class EveryChannelCount : public ::testing::TestWithParam<std::size_t> {
  protected:
    // Puts the channel count into the label, as in "every period 6ch", so that a mismatch line
    // tells which of the parameterised runs it came from.
    std::string Name(const std::string& what) const {
        return what + " " + std::to_string(GetParam()) + "ch";
    }
};

// Each TEST_P below runs once for each of these values; without an instantiation their bodies
// would not run.
INSTANTIATE_TEST_SUITE_P(Oracle, EveryChannelCount, ::testing::Values(4, 6, 8));

// Every period a cell can hold, 1 to 4095, so also every finetuned period real modules use.
TEST_P(EveryChannelCount, EveryPeriodAgrees) {
    ExpectAgreement(Name("every period"), EveryPeriodModule(GetParam()).Build());
}

// The table's periods and the finetuned ones between them (finetune -8 to 7, an eighth of a
// semitone each), in a module that libxmp takes for an ordinary tracker's.
TEST_P(EveryChannelCount, TableAndFinetunedPeriodsAgree) {
    ExpectAgreement(Name("finetuned periods"), FinetunedPeriodsModule(GetParam()).Build());
}

// Every effect number with every parameter, every other one with a note; with 4 channels
// under both signatures, since libxmp reads "FLT4" with a loader of its own.
TEST_P(EveryChannelCount, EveryEffectAgrees) {
    // The other channel counts use the signature that the builder picks for them.
    const std::vector<std::string> signatures =
        GetParam() == 4 ? std::vector<std::string>{"M.K.", "FLT4"}
                        : std::vector<std::string>{ModBuilder(GetParam()).Signature};
    for (const std::string& signature : signatures) {
        ExpectAgreement(Name("every effect " + signature),
                        EveryEffectModule(GetParam(), signature).Build());
    }
}

// Instruments 0 to 255 with notes in one pattern, and without in the next.
TEST_P(EveryChannelCount, EveryInstrumentAgrees) {
    ExpectAgreement(Name("every instrument"), EveryInstrumentModule(GetParam()).Build());
}

TEST(Oracle, SampleShapesAgree) {
    ExpectAgreement("sample shapes", SampleShapesModule().Build());
}

// libxmp is given these with the volume and finetune brought into range; the rest is compared.
TEST(Oracle, VolumesAndFinetunesThatLibxmpRefusesAgreeInTheRest) {
    const Bytes bytes = OutOfRangeHeadersModule().Build();
    ASSERT_FALSE(LoadWithLibxmp(bytes).Module.has_value());
    ExpectAgreement("out-of-range headers", bytes);
}

// Patterns 0 and 2 hold notes; 1 is empty; 3 holds only effects KVL drops; 4 and 5 are empty:
// KVL stores three, and the cells of the other three must be what KVL makes of nothing.
TEST(Oracle, TrailingEmptyPatternsAgree) {
    const OracleReport report = CheckModule("trailing patterns", TrailingPatternsModule().Build());
    EXPECT_EQ(report.MismatchCount, 0u) << Joined(report.Mismatches);
    // Six patterns of 64 rows and 4 channels make 1536 cells. The exact count proves that the
    // patterns KVL leaves out were compared too, which an absence of mismatches alone would not
    // show.
    EXPECT_EQ(report.Cells, 6 * Rows * 4);
}

TEST(Oracle, OrderListsAgree) {
    // The order table of a MOD file has 128 entries, so 127 and 128 sit at its edge, 200 and 255
    // claim more than it holds, and 0 claims none.
    for (const std::uint8_t song_length : {0, 1, 3, 127, 128, 200, 255}) {
        ExpectAgreement("song length " + std::to_string(song_length),
                        SongLengthModule(song_length).Build());
    }
}

TEST(Oracle, CutShortFilesAgreeInWhatTheyHold) {
    const Bytes whole = CutShortModule().Build();
    for (const std::size_t cut : {1, 10, 64, 100}) {
        const Bytes bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
        const OracleReport report = CheckModule("cut " + std::to_string(cut), bytes);
        // A cut file must still convert and be compared, with the missing data reported through
        // this flag and not as a refusal or a mismatch.
        EXPECT_TRUE(report.Truncated);
        EXPECT_EQ(report.Outcome, OracleOutcome::Compared) << report.Reason;
        EXPECT_EQ(report.MismatchCount, 0u) << Joined(report.Mismatches);
    }
}

TEST(Oracle, TheDemoAgrees) {
    // The path starts from a directory fixed at build time, so the test does not depend on where
    // it is run.
    const auto demo = ReadFile(std::string(VELDRAN_SOURCE_DIR) + "/examples/demo.mod");
    ASSERT_TRUE(demo.has_value());
    ExpectAgreement("demo.mod", *demo);
}

TEST(Oracle, NamesWhatTheConverterRefuses) {
    ModBuilder unknown;
    unknown.Signature = "M!K!";
    ModBuilder too_many(8);
    // Patterns count from 0, so naming pattern 32 makes 33 of them, one more than fits with 8
    // channels. The count set below gives the file those patterns as well.
    too_many.SetOrders({0, 32});
    too_many.SetPatternCount(33);
    for (const auto& [module, reason] : std::vector<std::pair<Bytes, std::string>>{
             {unknown.Build(), "Unknown module type"},
             {too_many.Build(), "Too many patterns: 33 used, at most 32 fit with 8 channels."}}) {
        const OracleReport report = CheckModule("refused", module);
        EXPECT_EQ(report.Outcome, OracleOutcome::Refused);
        // The whole text is compared, so rewording a converter message means changing it here too.
        // A refusal is an outcome of its own and adds no mismatch.
        EXPECT_EQ(report.Reason, reason);
        EXPECT_EQ(report.MismatchCount, 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// A wrong KVL file is caught, and the line says where and what.

struct Damage {
    const char* Label;
    // A plain function pointer takes lambdas without captures, so each damage finds its byte
    // through constants and the two offset functions below.
    void (*Apply)(Bytes& kvl);
    const char* Line;  // the one mismatch it must cause
};

// Offset of a cell in the KVL file's first pattern, with four channels assumed: row 1 channel 2
// lies 1 * 4 + 2 = 6 cells in.
std::size_t CellAt(std::size_t row, std::size_t channel) {
    return KvlLayout::PatternsOffset + (row * 4 + channel) * CellBytes;
}

// Slots count from 0 here and from 1 in the mismatch lines, so slot 40 is reported as sample 41.
std::size_t RecordAt(std::size_t slot) {
    return KvlLayout::SampleRecordsOffset + slot * KvlLayout::SampleRecordSize;
}

TEST(Oracle, ReportsEachDamagedFieldOfAKvlFile) {
    ModBuilder module;
    module.SetOrders({0, 0});
    // Period 428 is 1712 / 4, two octaves up, hence the note 24 expected below. KVL stores the
    // instrument one lower, as 4, and has its own effect codes: effect 4 becomes code 1, while the
    // parameter 0x37 stays 55.
    module.SetCell(0, 1, 2, {.Period = 428, .Instrument = 5, .Effect = 0x4, .Parameter = 0x37});
    module.SetCell(0, 2, 3, {.Effect = SetVolume, .Parameter = 0x20});
    ModSample& sample = module.SetSample(0, "s", Bytes(16, 3));
    // KVL gives loop bounds in bytes, so these 2 words are the loop start of 4 expected below.
    sample.LoopStartWords = 2;
    sample.LoopLengthWords = 4;
    const Bytes source = module.Build();
    TempDir dir;
    WriteFile(dir / "A.MOD", source);
    RunIn(dir.Path, {"A"});
    // A conversion that wrote no file makes value() throw, which ends the test here.
    const Bytes kvl = ReadFile(dir / "A.KVL").value();
    // The undamaged file has to agree first; otherwise the single mismatch demanded for each
    // damage could come from somewhere else.
    ASSERT_EQ(CompareWithLibxmp("A.MOD", source, kvl).MismatchCount, 0u);

    // Fields share bytes within a cell, so a flipped bit must hit the one field meant: in the
    // first byte, 0x01 is the note's lowest bit (24 to 25) and 0x40 the instrument's (4 to 5). The
    // order list has two entries, so its end marker is order 2. The body's 16 bytes end the file,
    // which puts its first byte at size - 16; KVL holds sample bytes offset by 128, so libxmp's 3
    // must be 131 there.
    const std::vector<Damage> damages = {
        {"note", [](Bytes& b) { b[CellAt(1, 2)] ^= 0x01; },
         "A.MOD: pattern 0 row 1 channel 2: note: KVL has 25, expected 24"},
        {"instrument", [](Bytes& b) { b[CellAt(1, 2)] ^= 0x40; },
         "A.MOD: pattern 0 row 1 channel 2: instrument: KVL has 5, expected 4"},
        {"volume", [](Bytes& b) { b[CellAt(2, 3) + 1] ^= 0x20; },
         "A.MOD: pattern 0 row 2 channel 3: volume: KVL has 33, expected 32"},
        {"effect code", [](Bytes& b) { b[CellAt(1, 2) + 2] ^= 0x10; },
         "A.MOD: pattern 0 row 1 channel 2: effect code: KVL has 0, expected 1"},
        {"effect parameter", [](Bytes& b) { b[CellAt(1, 2) + 3] = 0x38; },
         "A.MOD: pattern 0 row 1 channel 2: effect parameter: KVL has 56, expected 55"},
        {"order", [](Bytes& b) { b[KvlLayout::OrdersOffset + 1] = 3; },
         "A.MOD: order 1: pattern: KVL has 3, expected 0"},
        {"end marker", [](Bytes& b) { b[KvlLayout::OrdersOffset + 2] = 0; },
         "A.MOD: order 2: pattern: KVL has 0, expected 255 (end marker at the song length)"},
        {"loop start", [](Bytes& b) { b[RecordAt(0) + KvlLayout::LoopStartInRecord] = 2; },
         "A.MOD: sample 1: loop start: KVL has 2, expected 4"},
        {"volume of a sample", [](Bytes& b) { b[RecordAt(0) + KvlLayout::VolumeInRecord] = 63; },
         "A.MOD: sample 1: volume: KVL has 63, expected 64"},
        {"body byte", [](Bytes& b) { b[b.size() - 16] = 0x03; },
         "A.MOD: sample 1: byte 0: KVL has 3, expected 131 (libxmp 3)"},
        {"slot beyond the source's",
         [](Bytes& b) { b[RecordAt(40) + KvlLayout::LoopEndInRecord] = 1; },
         "A.MOD: sample 41: loop end: KVL has 1, expected 0 (libxmp has no such sample)"},
    };
    for (const Damage& damage : damages) {
        // A fresh copy each time keeps the damages from adding up, which the count of exactly one
        // mismatch depends on.
        Bytes damaged = kvl;
        damage.Apply(damaged);
        const OracleReport report = CompareWithLibxmp("A.MOD", source, damaged);
        EXPECT_EQ(report.MismatchCount, 1u) << damage.Label << "\n" << Joined(report.Mismatches);
        ASSERT_FALSE(report.Mismatches.empty()) << damage.Label;
        // Compared as a prefix, because Expect may add its reason in brackets after the values.
        EXPECT_EQ(report.Mismatches[0].substr(0, std::string(damage.Line).size()), damage.Line)
            << damage.Label;
    }
}

// ---------------------------------------------------------------------------------------------
// The folder command.

struct CommandOutput {
    int Exit;
    std::vector<std::string> Lines;
};

// The argument goes to the shell inside single quotes, so spaces in a path are harmless but a
// single quote ends the word. The output file lies directly in `dir`, so callers check a subfolder
// or a single file to keep it out of the run.
CommandOutput RunOracleCheck(const TempDir& dir, const std::string& argument) {
    const std::string output = (dir / "output.txt").string();
    // The order of the redirections matters: standard error is pointed at standard output after
    // that already goes to the file, so the lines of both are captured.
    const std::string command =
        std::string(ORACLE_CHECK_PATH) + " '" + argument + "' > '" + output + "' 2>&1";
    // std::system returns a wait status and not the exit code; WEXITSTATUS takes the code out of
    // it.
    const int status = std::system(command.c_str());
    CommandOutput result{.Exit = WEXITSTATUS(status), .Lines = {}};
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
        result.Lines.push_back(line);
    }
    return result;
}

TEST(OracleCheck, ChecksTheModulesOfAFolderAndSumsUp) {
    TempDir dir;
    std::filesystem::create_directories(dir / "songs/deeper");
    ModBuilder song;
    song.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
    song.SetSample(0, "s", Bytes(8, 1));
    ModBuilder unknown;
    unknown.Signature = "M!K!";
    WriteFile(dir / "songs/a.mod", song.Build());
    WriteFile(dir / "songs/B.MOD", song.Build());
    WriteFile(dir / "songs/deeper/mod.tune", song.Build());
    WriteFile(dir / "songs/deeper/odd.mod", unknown.Build());
    // Holds a valid module under a name that is not a module's. Its absence from the lines below
    // shows that files are picked by name: the ending .mod in either case, or the beginning
    // "mod.".
    WriteFile(dir / "songs/notes.txt", song.Build());

    const CommandOutput run = RunOracleCheck(dir, (dir / "songs").string());
    EXPECT_EQ(run.Exit, 0) << Joined(run.Lines);
    const std::string root = (dir / "songs").string();
    // One pattern of four channels is 256 cells, and the title with 31 sample names makes 32
    // texts.
    const std::string ok = ": libxmp ok, 256 cells, 1 sample; libopenmpt ok, 256 cells, 32 texts";
    // B.MOD comes before a.mod because the order is by character code, where capitals precede
    // small letters. The refused file counts among the 4 files but adds nothing to the readers'
    // totals, which are three times one song: 768 cells, 3 samples, 96 texts. A refusal leaves the
    // exit code at 0.
    EXPECT_EQ(run.Lines, (std::vector<std::string>{
                             root + "/B.MOD" + ok,
                             root + "/a.mod" + ok,
                             root + "/deeper/mod.tune" + ok,
                             root + "/deeper/odd.mod: refused: Unknown module type",
                             "1 refused by the converter",
                             "4 files",
                             "libxmp: 768 cells, 3 samples checked, 0 mismatches",
                             "libopenmpt: 768 cells, 96 texts checked, 0 mismatches",
                         }));
}

TEST(OracleCheck, TheRoundTripModeTakesEachModuleTheWayBackToo) {
    TempDir dir;
    std::filesystem::create_directories(dir / "songs");
    ModBuilder song;
    song.SetOrders({0, 1});
    // Writing to pattern 1 also makes the file hold it, as the order list above requires; two
    // patterns give the 512 cells below.
    song.SetCell(1, 0, 0, {.Period = 428, .Instrument = 1, .Effect = 0x8, .Parameter = 0x40});
    ModSample& looped = song.SetSample(0, "s", Bytes(8, 1));
    looped.LoopStartWords = 3;
    // The body is 8 bytes, or 4 words, so a loop from word 3 has room for one word of these nine.
    looped.LoopLengthWords = 9;  // cut at the end
    ModBuilder unknown;
    unknown.Signature = "M!K!";
    WriteFile(dir / "songs/a.mod", song.Build());
    WriteFile(dir / "songs/b.mod", unknown.Build());

    // The quotes inside the argument close the first word and open a second, so the shell passes
    // the option and the folder separately.
    const CommandOutput run = RunOracleCheck(dir, "--round-trip' '" + (dir / "songs").string());
    EXPECT_EQ(run.Exit, 0) << Joined(run.Lines);
    const std::string root = (dir / "songs").string();
    EXPECT_EQ(run.Lines,
              (std::vector<std::string>{
                  root + "/a.mod: libxmp ok, 512 cells, 1 sample, 0 renders; "
                         "libopenmpt ok, 512 cells, 32 texts, 0 renders",
                  root + "/b.mod: refused: Unknown module type",
                  "1 refused by the converter",
                  "2 files: 1 round trips identical",
                  "the way back: 3 bytes differ from the sources, 3 of them named by veldran -v",
                  "libxmp: 512 cells, 1 samples, 0 renders checked, 1 losses heard, 0 "
                  "mismatches",
                  "libopenmpt: 512 cells, 32 texts, 0 renders checked, 1 losses heard, "
                  "0 mismatches",
              }));
}

// Here the two readers part: libopenmpt reads what libxmp refuses.
TEST(OracleCheck, FailsWhenAReaderCannotCheckAFile) {
    TempDir dir;
    ModBuilder song;
    song.SetOrders({0, 1});  // names a pattern the file does not hold: libxmp refuses it
    WriteFile(dir / "short.mod", song.Build());
    const CommandOutput run = RunOracleCheck(dir, (dir / "short.mod").string());
    // Unlike a refusal by the converter, a file that one reader cannot check makes the command
    // fail, even with no mismatch found and the other reader content.
    EXPECT_EQ(run.Exit, 3) << Joined(run.Lines);
    EXPECT_EQ(run.Lines, (std::vector<std::string>{
                             (dir / "short.mod").string() +
                                 ": libxmp not checked: libxmp does not recognise the format; "
                                 "libopenmpt ok, 512 cells, 32 texts (the file is cut short)",
                             "1 files",
                             "libxmp: 0 cells, 0 samples checked, 0 mismatches, 1 not checked",
                             "libopenmpt: 512 cells, 32 texts checked, 0 mismatches",
                         }));
}

// A file's line says which reader disagreed, and each mismatch line names it.
TEST(OracleCheck, NamesTheReaderThatDisagreed) {
    // The reports passed to FileLines follow the order of this list. ReadsSamples decides which
    // count a reader's line shows: libxmp's gives samples and libopenmpt's texts, although both
    // reports below carry both.
    CollectionReport collection{.RoundTrip = true,
                                .Readers = {{.Name = "libxmp", .ReadsSamples = true},
                                            {.Name = "libopenmpt", .ReadsSamples = false}}};
    OracleReport agrees;
    agrees.RoundTripIdentical = true;
    agrees.Cells = 256;
    agrees.Samples = 1;
    agrees.Texts = 32;
    agrees.Renders = 1;
    // Copied before the problem is added, so the two reports differ in that alone.
    OracleReport disagrees = agrees;
    // The temporary holds a reference to the report, so the mismatch stays in `disagrees` after it
    // is gone.
    Comparison{.Name = "a.mod", .Report = disagrees}.Problem("sample 1 name", "differs");
    // A reader that disagrees shows its number of mismatches in place of its counts, followed by
    // its listed lines, indented and led by its name.
    EXPECT_EQ(collection.FileLines("a.mod", {agrees, disagrees}),
              (std::vector<std::string>{
                  "a.mod: libxmp ok, 256 cells, 1 sample, 1 render; libopenmpt disagrees: 1 "
                  "mismatch",
                  "  libopenmpt: a.mod: sample 1 name: differs",
              }));
    EXPECT_EQ(collection.FileLines("b.mod", {disagrees, agrees})[0],
              "b.mod: libxmp disagrees: 1 mismatch; libopenmpt ok, 256 cells, 32 texts, 1 render");
    // FileLines also adds to the running totals, so the summary has to come after both calls.
    // Cells of a disagreeing report still count, 256 + 256 = 512 for each reader, while an
    // identical round trip counts once per file although both reports carry the flag.
    EXPECT_EQ(collection.SummaryLines(),
              (std::vector<std::string>{
                  "2 files: 2 round trips identical",
                  "the way back: 0 bytes differ from the sources, 0 of them named by veldran -v",
                  "libxmp: 512 cells, 2 samples, 2 renders checked, 0 losses heard, 1 mismatches",
                  "libopenmpt: 512 cells, 64 texts, 2 renders checked, 0 losses heard, 1 "
                  "mismatches",
              }));
}

}  // namespace
