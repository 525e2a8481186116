// SPDX-License-Identifier: MIT
// kvldump as a user meets it: the listing of a module, the cells and names in it, the options,
// and the one line that says why a file is not shown.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/file_io.h"
#include "kvl/cell_text.h"
#include "kvldump/dump_run.h"
#include "kvldump/module_file.h"
#include "mod/cell_translation.h"
#include "tests/support/host_facts.h"
#include "tests/support/kvl_damages.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "util/byte_order.h"
#include "util/escaped_text.h"

namespace {

namespace fs = std::filesystem;

// Runs kvldump on files made in temporary directories and compares its exit code, its listing and
// its error lines with the expected text. Most tests build a MOD module, let the converter turn it
// into a KVL file, and call RunKvlDump in this process with both consoles captured; that result is
// held here. Others spoil a sound fixture, inject read faults or hand over an output that fails.
// The tests of memory limits start the real program instead, since such a limit applies to a whole
// process.
struct DumpOutput {
    DumpExit Code;
    // The listing as one piece, for tests where two runs must agree to the byte; Lines is the same
    // text split up.
    std::string Out;
    std::vector<std::string> Lines;
    std::vector<std::string> Errors;
};

// The views point into `arguments`, which therefore has to outlive the call to RunKvlDump. The
// result owns its text, so it stays valid after the captures are gone.
DumpOutput Dump(const std::vector<std::string>& arguments) {
    const ConsoleCapture out, errors;
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const DumpExit code = RunKvlDump(views, out.Target(), errors.Target());
    const std::string text = out.Text();
    return {code, text, SplitLines(text), SplitLines(errors.Text())};
}

// The KVL file the converter makes of `module`.
Bytes Converted(const ModBuilder& module) {
    // The listing tests take their input from the real converter, so a change in what it writes
    // can fail them too. EXPECT is used because a gtest ASSERT cannot return from a function that
    // has a result; after a failed run the caller gets empty bytes.
    TempDir dir;
    WriteFile(dir / "A.MOD", module.Build());
    const RunOutput run = RunIn(dir.Path, {"A"});
    EXPECT_EQ(run.Code, ConverterExit::Converted) << run.Console;
    return ReadFile(dir / "A.KVL").value_or(Bytes{});
}

// A module with two stored patterns and one sample.
ModBuilder TwoPatterns() {
    ModBuilder module;
    module.SetOrders({0, 1});
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
    // A note in the very last cell, row 63 of channel 4, keeps pattern 1 stored, since trailing
    // empty patterns are dropped. The file is then 3197 + 2 * 1024 + 4 = 5249 bytes long.
    module.SetCell(1, 63, 3, {.Period = 214, .Instrument = 1});
    module.SetSample(0, "s", {1, 2, 3, 4});
    return module;
}

// Builds the line for a row without notes in a module of exactly four channels. The row number is
// decimal with two digits, so row 5 begins " 05 | ".
std::string EmptyRow(std::size_t row) {
    const std::string empty = "--- .. .. ...";
    return (row < 10 ? " 0" : " ") + std::to_string(row) + " | " + empty + " | " + empty + " | " +
           empty + " | " + empty;
}

// Compares the complete listing, so that a change to a heading, a column width or a blank line
// shows up here. The file size in it is the sum of its parts: 3197 + 1024 for one pattern + 4 + 10
// for the bodies = 4235.
TEST(KvlDump, ListsTheHeaderOrderListSamplesAndEveryRowOfAStoredPattern) {
    ModBuilder module;
    module.Title = "tiny";
    std::vector<std::uint8_t> orders;
    // Eighteen positions are two more than one line of the order list holds, so the listing has to
    // go on in a second line that starts at 16.
    for (std::size_t i = 0; i < 18; ++i) {
        orders.push_back(i % 2);  // pattern 1 stays empty, so it is not stored
    }
    module.SetOrders(orders);
    module.SetPatternCount(2);
    // Effect 0xC sets the volume, so its parameter appears as 20 in the volume column and the
    // effect column stays empty.
    module.SetCell(0, 0, 0, {.Period = 856, .Instrument = 1, .Effect = 0xC, .Parameter = 0x20});
    // A pattern break is shown as 200: code 2, with the parameter 0x10 of the MOD cell gone.
    module.SetCell(0, 5, 1, {.Period = 57, .Effect = 0xD, .Parameter = 0x10});
    module.SetCell(0, 63, 3, {.Period = 1712, .Instrument = 31, .Effect = 0xF, .Parameter = 6});
    module.SetSample(0, "lead", {1, 2, 3, 4});
    module.Samples[0].Volume = 0x30;
    module.SetSample(2, "   ", {});  // spaces and no body: not listed
    module.SetSample(4, "", Bytes(10, 0));
    // MOD counts loops in words and the listing in bytes: the start of 1 word becomes 2, and 3
    // words more put the end at 2 + 6 = 8.
    module.Samples[4].LoopStartWords = 1;
    module.Samples[4].LoopLengthWords = 3;
    module.Samples[6].Name = "a name alone";  // in use, without a body
    TempDir dir;
    WriteFile(dir / "T.KVL", Converted(module));

    const DumpOutput dump = Dump({(dir / "T.KVL").string()});
    EXPECT_EQ(dump.Code, DumpExit::Shown);
    EXPECT_TRUE(dump.Errors.empty());
    std::vector<std::string> expected = {
        R"(Title:      "tiny                ")",
        "Channels:   4",
        "Patterns:   1 stored",
        "File size:  4235 bytes",
        "",
        "Order list: 18 positions",
        "    0:   0   1   0   1   0   1   0   1   0   1   0   1   0   1   0   1",
        "   16:   0   1",
        "",
        "Samples: 2 with a body, 3 slots in use; slot and volume in hex, lengths in bytes",
        "Slot      Length  Loop start    Loop end  Volume  Name",
        R"(  01           4           0           0      30  "lead                  ")",
        R"(  05          10           2           8      40  "                      ")",
        R"(  07           0           0           0      40  "a name alone          ")",
        "",
        "Cells: note, instrument (its sample slot), volume, effect and parameter, in hex; ---, "
        ".., ... are empty",
        "Effects: 0 set speed, 1 vibrato, 2 pattern break, 3 portamento down, 4 portamento up, "
        "6 arpeggio, 7 tone portamento + volume slide, 8 vibrato + volume slide, 9 position "
        "jump, A tremolo, B volume slide, D tone portamento, E sample offset",
        "",
        "Pattern 0",
        "Row | Channel 1     | Channel 2     | Channel 3     | Channel 4",
    };
    // The index of row 0's line. All 64 rows are first added as empty ones, and then the three
    // that hold a cell are replaced at `rows` plus their row number.
    const std::size_t rows = expected.size();
    for (std::size_t row = 0; row < 64; ++row) {
        expected.push_back(EmptyRow(row));
    }
    expected[rows + 0] = " 00 | C-1 01 20 ... | --- .. .. ... | --- .. .. ... | --- .. .. ...";
    expected[rows + 5] = " 05 | --- .. .. ... | B-4 .. .. 200 | --- .. .. ... | --- .. .. ...";
    expected[rows + 63] = " 63 | --- .. .. ... | --- .. .. ... | --- .. .. ... | C-0 1F .. 006";
    EXPECT_EQ(dump.Lines, expected);
}

// Checks the example module that comes with the sources all the way through converter and listing:
// on channel 1 a note must stand on each row of the theme and on no other.
TEST(KvlDump, TheDemoMelodyReadsAsComposed) {
    TempDir dir;
    const auto demo = ReadFile(fs::path(VELDRAN_SOURCE_DIR) / "examples/demo.mod");
    ASSERT_TRUE(demo.has_value());
    WriteFile(dir / "demo.mod", *demo);
    ASSERT_EQ(RunIn(dir.Path, {"demo.mod"}).Code, ConverterExit::Converted);

    const DumpOutput dump = Dump({"--pattern", "0", (dir / "demo.KVL").string()});
    ASSERT_EQ(dump.Code, DumpExit::Shown);
    // The "Ode to Joy" theme on channel 1, with the rows each note starts on.
    const std::map<std::size_t, std::string> theme = {
        {0, "E-2"},  {4, "E-2"},  {8, "F-2"},  {12, "G-2"}, {16, "G-2"},
        {20, "F-2"}, {24, "E-2"}, {28, "D-2"}, {32, "C-2"}, {36, "C-2"},
        {40, "D-2"}, {44, "E-2"}, {48, "E-2"}, {54, "D-2"}, {56, "D-2"},
    };
    std::size_t rows = 0;
    for (const std::string& line : dump.Lines) {
        // Picks out the row lines, which look like " 04 | E-2 01": a space, two digits and a bar.
        // The length is tested first because substr throws when it starts past the end of a short
        // line.
        if (line.size() < 8 || line[0] != ' ' || line.substr(3, 3) != " | ") {
            continue;
        }
        const std::size_t row = std::stoul(line.substr(1, 2));
        // In a row line the note of channel 1 takes columns 6 to 8 and its instrument columns 10
        // and 11.
        const std::string note = line.substr(6, 3);
        const auto played = theme.find(row);
        EXPECT_EQ(note, played == theme.end() ? "---" : played->second) << line;
        if (played != theme.end()) {
            EXPECT_EQ(line.substr(10, 2), "01") << "the lead sample, " << line;
        }
        ++rows;
    }
    // Without this count the test would also pass if the filter above matched no line at all.
    EXPECT_EQ(rows, 64u);
}

// A note number is 12 times the octave plus the semitone: 34 = 2 * 12 + 10 gives A#2. The names
// end at 59; 60 to 62 fit the 6-bit field but have no name and are shown as numbers, and 63 is the
// empty note.
TEST(KvlDump, NoteNamesAtTheEndsOfTheTableAndBetween) {
    const std::vector<std::pair<std::uint8_t, std::string>> names = {
        {0, "C-0"},  {1, "C#0"},  {11, "B-0"}, {12, "C-1"}, {13, "C#1"}, {24, "C-2"},
        {34, "A#2"}, {58, "A#4"}, {59, "B-4"}, {60, "?60"}, {62, "?62"}, {63, "---"},
    };
    for (const auto& [note, name] : names) {
        EXPECT_EQ(NoteName(note), name) << int{note};
    }
    // The octaves are numbered so that the note of period 856 is C-1.
    EXPECT_EQ(CellText(TranslateCell(0x03580000)), "C-1 .. .. ...");
}

// Instruments are stored from 0 and shown from 1, in hex: 17 appears as 12 and 126 as 7F. A volume
// of 0 must appear as 00, because the dots mean that no volume is set.
TEST(KvlDump, EachFieldOfACellHasItsOwnColumnAndEveryValueShows) {
    const std::vector<std::pair<CellFields, std::string>> cells = {
        {CellFields{}, "--- .. .. ..."},
        {{.Note = 12, .Instrument = 17, .Volume = 15}, "C-1 12 0F ..."},
        {{.Note = 24, .Instrument = 0, .Code = 0, .Parameter = 6}, "C-2 01 .. 006"},
        {{.Code = 2, .Parameter = 0}, "--- .. .. 200"},
        {{.Instrument = 126, .Volume = 64, .Code = 14, .Parameter = 0xFF}, "--- 7F 40 EFF"},
        {{.Volume = 0, .Code = 11, .Parameter = 0xA0}, "--- .. 00 BA0"},
        // Values no conversion makes still show as what they are.
        {{.Note = 61, .Volume = 126}, "?61 .. 7E ..."},
        {{.Code = 15, .Parameter = 0x12}, "--- .. .. F12"},
        {{.Code = 5, .Parameter = 0xFF}, "--- .. .. 5FF"},
    };
    // Checking the width of every expected text as well keeps the channels of a listing in line,
    // whatever values the cells hold.
    for (const auto& [fields, text] : cells) {
        EXPECT_EQ(CellText(PackCell(fields)), text);
        EXPECT_EQ(text.size(), CellTextWidth);
    }
    // The same cell as in the first columns above, given as a raw number, so that PackCell and
    // CellText cannot agree on a wrong bit order: 0xFFF1E44C holds note 12, instrument 17 and
    // volume 15.
    EXPECT_EQ(CellText(0xFFF1E44C), "C-1 12 0F ...");
}

TEST(KvlDump, NamesAreEscapedSoThatTheyCannotDriveTheTerminal) {
    // A backslash in a name is doubled. Otherwise a name that spells out \x41 with four ordinary
    // characters would look the same as an escaped byte.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"plain text 09 ~", "plain text 09 ~"},
        {"\x1b[2J", "\\x1B[2J"},
        {"a\\x41", "a\\\\x41"},
        {std::string("\0\t\n\r\x7f\x80\xff", 7), "\\x00\\x09\\x0A\\x0D\\x7F\\x80\\xFF"},
        {"\"quoted\"", "\"quoted\""},
    };
    for (const auto& [bytes, shown] : texts) {
        EXPECT_EQ(EscapedText(bytes), shown);
    }

    ModBuilder module;
    // Eleven bytes, of which ESC, BEL and 0x9B are control codes that a terminal could act on.
    module.Title = "\x1b]0;owned\x07\x9b";
    module.SetSample(0, "\x1b[31mred\\", {1, 2});
    TempDir dir;
    WriteFile(dir / "H.KVL", Converted(module));
    const DumpOutput dump = Dump({"--no-patterns", (dir / "H.KVL").string()});
    ASSERT_EQ(dump.Code, DumpExit::Shown);
    // The padding belongs to the stored name and is counted in its bytes, not in the longer
    // escaped text: 20 - 11 = 9 spaces here, and 22 - 9 = 13 after the sample name below.
    EXPECT_EQ(dump.Lines[0], R"(Title:      "\x1B]0;owned\x07\x9B)" + std::string(9, ' ') + "\"");
    EXPECT_EQ(dump.Lines.back(),
              R"(  01           2           0           0      40  "\x1B[31mred\\)" +
                  std::string(13, ' ') + "\"");
    // Between the host's line ends, nothing but printable ASCII.
    for (const std::string& line : dump.Lines) {
        for (const char byte : line) {
            const auto value = static_cast<unsigned char>(byte);
            EXPECT_TRUE(value >= 0x20 && value < 0x7F) << int{value};
        }
    }
}

// Uses the same table of damages as the reader's test, so kvldump has to pass on the reader's
// reason word for word, after the path and with nothing on standard output.
TEST(KvlDump, AFileThatIsNotASoundModuleIsRefusedWithOneLineSayingWhy) {
    const Bytes sound = SoundKvlFixture();
    TempDir dir;
    for (const KvlDamage& damage : KvlDamages()) {
        Bytes file = sound;
        damage.Apply(file);
        const std::string path = (dir / "D.KVL").string();
        WriteFile(path, file);
        const DumpOutput dump = Dump({path});
        EXPECT_EQ(dump.Code, DumpExit::NotSound) << damage.Label;
        EXPECT_EQ(dump.Out, "") << damage.Label;
        EXPECT_EQ(dump.Errors,
                  std::vector<std::string>{"kvldump: " + path +
                                           " is not a sound KVL module: " + damage.Reason})
            << damage.Label;
    }
    WriteFile(dir / "E.KVL", {});
    EXPECT_EQ(Dump({(dir / "E.KVL").string()}).Code, DumpExit::NotSound) << "an empty file";
}

TEST(KvlDump, OptionsChooseWhatIsShownAndWrongOnesAreUsageErrors) {
    TempDir dir;
    WriteFile(dir / "A.KVL", Converted(TwoPatterns()));
    WriteFile(dir / "-A.KVL", Converted(TwoPatterns()));
    const std::string file = (dir / "A.KVL").string();
    // Counts the lines that begin with `start`. The space in "Pattern " matters: it keeps the
    // header line "Patterns:" out of the count.
    const auto count = [](const DumpOutput& dump, const std::string& start) {
        return std::count_if(dump.Lines.begin(), dump.Lines.end(),
                             [&](const std::string& line) { return line.starts_with(start); });
    };

    const DumpOutput all = Dump({file});
    EXPECT_EQ(all.Code, DumpExit::Shown);
    EXPECT_EQ(count(all, "Pattern "), 2);
    EXPECT_EQ(count(all, "Title:"), 1);

    const DumpOutput one = Dump({"--pattern", "1", file});
    EXPECT_EQ(one.Code, DumpExit::Shown);
    EXPECT_EQ(count(one, "Pattern "), 1);
    EXPECT_EQ(count(one, "Pattern 1"), 1);
    EXPECT_EQ(count(one, "Title:"), 0);
    EXPECT_EQ(count(one, "Effects:"), 1);
    // Period 214 is note 36, the C three octaves up, and the last line of the listing is row 63 of
    // the chosen pattern.
    EXPECT_EQ(one.Lines.back(),
              " 63 | --- .. .. ... | --- .. .. ... | --- .. .. ... | C-3 01 .. ...");
    // The number is read as decimal with leading zeros allowed, so 001 selects pattern 1.
    EXPECT_EQ(Dump({file, "--pattern", "001"}).Out, one.Out) << "options after FILE";

    const DumpOutput header = Dump({"--no-patterns", file});
    EXPECT_EQ(header.Code, DumpExit::Shown);
    EXPECT_EQ(count(header, "Pattern "), 0);
    EXPECT_EQ(count(header, "Effects:"), 0);
    EXPECT_EQ(header.Lines.back(),
              R"(  01           4           0           0      40  "s                     ")");
    // Leaving out the patterns only cuts the listing short; what remains is the same to the byte.
    EXPECT_TRUE(all.Out.starts_with(header.Out));

    const DumpOutput dashed = Dump({"--no-patterns", "--", (dir / "-A.KVL").string()});
    EXPECT_EQ(dashed.Code, DumpExit::Shown);
    // The two files hold the same module, and a listing does not contain the path, so the outputs
    // can be compared whole.
    EXPECT_EQ(dashed.Out, header.Out);

    for (const std::string help : {"-h", "--help"}) {
        const DumpOutput shown = Dump({help});
        EXPECT_EQ(shown.Code, DumpExit::Shown);
        ASSERT_FALSE(shown.Lines.empty());
        EXPECT_EQ(shown.Lines[0], "Usage: kvldump [--pattern N | --no-patterns] [--] FILE");
        EXPECT_GT(count(shown, "  --pattern N"), 0);
        EXPECT_GT(count(shown, "  --no-patterns"), 0);
        EXPECT_TRUE(shown.Errors.empty());
    }

    // Problem is the message up to the usage hint, which the loop below appends to each one.
    struct Wrong {
        std::vector<std::string> Arguments;
        std::string Problem;
    };
    // What follows an option or "--" decides how a word is taken: after --pattern, "-1" is a bad
    // number and not an unknown option, and after "--" the word --help is already the FILE, so the
    // real path becomes the second one.
    const std::vector<Wrong> wrongs = {
        {{}, "kvldump: no FILE given"},
        {{"--no-patterns"}, "kvldump: no FILE given"},
        {{file, file}, "kvldump: one FILE only, and \"" + file + "\" is a second"},
        {{"--bogus", file}, "kvldump: unknown option \"--bogus\""},
        {{"-\x1b", file}, "kvldump: unknown option \"-\\x1B\""},
        {{"--", "--help", file}, "kvldump: one FILE only, and \"" + file + "\" is a second"},
        {{file, "--pattern"}, "kvldump: --pattern needs a pattern number"},
        {{"--pattern", "x", file}, "kvldump: \"x\" is not a pattern number"},
        {{"--pattern", "-1", file}, "kvldump: \"-1\" is not a pattern number"},
        {{"--pattern", "0", "--no-patterns", file},
         "kvldump: give only one of --pattern N and --no-patterns"},
        {{"--pattern", "0", "--pattern", "1", file},
         "kvldump: give only one of --pattern N and --no-patterns"},
    };
    for (const auto& wrong : wrongs) {
        const DumpOutput dump = Dump(wrong.Arguments);
        EXPECT_EQ(dump.Code, DumpExit::Usage) << wrong.Problem;
        EXPECT_EQ(dump.Out, "");
        EXPECT_EQ(dump.Errors,
                  std::vector<std::string>{
                      wrong.Problem + " (Usage: kvldump [--pattern N | --no-patterns] [--] FILE)"});
    }

    // 2 is the first number past the stored patterns 0 and 1. The last one does not fit in 64 bits
    // and must still be repeated as typed, neither wrapped round to a small number nor called no
    // number at all.
    for (const std::string number : {"2", "255", "99999999999999999999"}) {
        const DumpOutput dump = Dump({"--pattern", number, file});
        EXPECT_EQ(dump.Code, DumpExit::Usage) << number;
        EXPECT_EQ(dump.Out, "");
        EXPECT_EQ(dump.Errors,
                  std::vector<std::string>{"kvldump: there is no pattern " + number + ": " + file +
                                           " stores patterns 0 to 1 (Usage: kvldump [--pattern N "
                                           "| --no-patterns] [--] FILE)"});
    }
}

TEST(KvlDump, AFileThatCannotBeOpenedOrIsNotARegularFileIsExitCodeTwo) {
    TempDir dir;
    fs::create_directory(dir / "folder.KVL");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"missing.KVL", "cannot open " + (dir / "missing.KVL").string() + ": " + MissingFileText()},
        {"folder.KVL", "cannot open " + (dir / "folder.KVL").string() + ": not a regular file"},
    };
#ifndef _WIN32
    // Opening a FIFO for reading normally waits for a writer. None comes here, so a kvldump that
    // opened it that way would hang instead of refusing it.
    ASSERT_EQ(::mkfifo((dir / "fifo.KVL").c_str(), 0600), 0);
    cases.push_back(
        {"fifo.KVL", "cannot open " + (dir / "fifo.KVL").string() + ": not a regular file"});
#endif
    for (const auto& [name, problem] : cases) {
        const DumpOutput dump = Dump({(dir / name).string()});
        EXPECT_EQ(dump.Code, DumpExit::CannotOpen) << name;
        EXPECT_EQ(dump.Out, "");
        EXPECT_EQ(dump.Errors, std::vector<std::string>{"kvldump: " + problem});
    }
    // The path in the message is escaped like the names in a listing, so a control byte in a file
    // name cannot reach the terminal either.
    const DumpOutput escaped = Dump({(dir / "\x1b[1m").string()});
    ASSERT_EQ(escaped.Errors.size(), 1u);
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    const std::string shown =
        "kvldump: cannot open " + dir.Path.string() + separator + "\\x1B[1m: ";
    EXPECT_TRUE(escaped.Errors[0].starts_with(shown)) << escaped.Errors[0];
#ifndef _WIN32
    // Windows refuses a control byte in a name as such; on POSIX it is only missing.
    EXPECT_EQ(escaped.Errors[0], shown + MissingFileText());
#endif
}

TEST(KvlDump, AListingThatCannotBeWrittenOutIsNotReportedAsShown) {
    TempDir dir;
    WriteFile(dir / "A.KVL", Converted(TwoPatterns()));
    const OpenFile failing = OutputThatFails();
    const ConsoleCapture errors;
    const std::string path = (dir / "A.KVL").string();
    const std::vector<std::string_view> arguments = {path};
    // The module itself is sound and readable, so the exit code can only come from the failed
    // output. The error console is a separate one and still has to receive its line.
    EXPECT_EQ(RunKvlDump(arguments, Console{.Handle = failing.Handle}, errors.Target()),
              DumpExit::CannotWrite);
    EXPECT_EQ(SplitLines(errors.Text()),
              std::vector<std::string>{"kvldump: cannot write the listing: " + FailedOutputText()});
}

TEST(KvlDump, HelpThatCannotBeWrittenOutIsNotReportedAsShown) {
    // Help takes no FILE and goes out before any module is read, so its own write has to be
    // checked too.
    const OpenFile failing = OutputThatFails();
    const ConsoleCapture errors;
    const std::vector<std::string_view> arguments = {"--help"};
    EXPECT_EQ(RunKvlDump(arguments, Console{.Handle = failing.Handle}, errors.Target()),
              DumpExit::CannotWrite);
}

// A listing reads the header, the sample table and the stored patterns, never a body: a read of
// anything past them fails here, and the listing is still whole. A file that is not a KVL module
// is refused from its header alone.
TEST(KvlDump, ReadsOnlyWhatTheListingShows) {
    TempDir dir;
    const Bytes kvl = Converted(TwoPatterns());
    WriteFile(dir / "A.KVL", kvl);
    // The offset of the first body: 3197 bytes of header and sample table, then two patterns of
    // 1024 bytes, 5245 in all.
    const std::size_t bodies = 3197 + 2 * 1024;
    // Pins down the layout on which the fault offsets rest. If the file were built differently,
    // the faults would sit in the wrong place and prove nothing.
    ASSERT_EQ(kvl.size(), bodies + 4);
    const DumpOutput whole = Dump({(dir / "A.KVL").string()});
    InjectReadFault(bodies, FailingDiskError());
    const DumpOutput without_bodies = Dump({(dir / "A.KVL").string()});
    // Moves the fault forward to the first pattern byte, so that a refusal which had read the
    // patterns first would end in a read error and not in NotSound.
    InjectReadFault(3197, FailingDiskError());
    Bytes not_kvl = kvl;
    not_kvl[0] = 'X';
    WriteFile(dir / "X.KVL", not_kvl);
    const DumpOutput refused = Dump({(dir / "X.KVL").string()});
    // The fault stays set across calls until it is taken back. It is cleared before the checks so
    // that no later read in this process runs into it.
    InjectReadFault(NoReadFault, 0);
    EXPECT_EQ(whole.Code, DumpExit::Shown);
    // gtest builds the text after << only when the check fails, so front() is not called on the
    // empty Errors of a success.
    EXPECT_EQ(without_bodies.Code, DumpExit::Shown) << without_bodies.Errors.front();
    EXPECT_EQ(without_bodies.Out, whole.Out);
    EXPECT_EQ(refused.Code, DumpExit::NotSound);
    EXPECT_EQ(refused.Errors, std::vector<std::string>{"kvldump: " + (dir / "X.KVL").string() +
                                                       " is not a sound KVL module: the signature "
                                                       "is not \"KV\""});
}

// A module file holds its stored patterns and views them: moved, the view goes with the bytes;
// copied, it would view the bytes of the file it came from, so a copy is not to be had.
TEST(ModuleFile, MovesWithItsPatternsAndCannotBeCopied) {
    static_assert(std::is_nothrow_move_constructible_v<ModuleFile>);
    EXPECT_FALSE(std::is_copy_constructible_v<ModuleFile>);
    EXPECT_FALSE(std::is_copy_assignable_v<ModuleFile>);
    TempDir dir;
    WriteFile(dir / "A.KVL", Converted(TwoPatterns()));
    // Held by pointer so that the source can be destroyed while the moved object lives on.
    auto first = std::make_unique<ModuleFile>(ReadModuleFile((dir / "A.KVL").string()));
    ASSERT_EQ(first->Status, ModuleFileStatus::Read);
    const PackedCell cell = first->Read.Module.Cell(1, 63, 3);
    const ModuleFile moved = std::move(*first);
    // Destroys the moved-from object before the cell is read again: a view that still pointed into
    // it would now refer to freed memory.
    first.reset();
    EXPECT_EQ(moved.Read.Module.Cell(1, 63, 3), cell);
    // Equal addresses show that the view points at the bytes this object owns; an equal cell value
    // alone could also be read from another copy.
    EXPECT_EQ(moved.Read.Module.Patterns.data(), moved.StoredPatterns.data());
}

// The same as a user meets it: files of gigabytes, sparse so that the test costs no disk, listed
// or refused by a program that may map no more than 64 MB.
TEST(KvlDump, HugeFilesAreListedOrRefusedInLittleMemory) {
#ifdef VELDRAN_SANITIZED
    // GTEST_SKIP returns from the test, so the rest is still compiled in such a build but does not
    // run.
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit allows";
#endif
#ifdef _WIN32
    GTEST_SKIP() << "a limit on the memory a program may map (RLIMIT_AS) is POSIX, and so are "
                    "sparse files by default";
#endif
    constexpr std::uint64_t Gigabyte = std::uint64_t{1} << 30;
    constexpr std::uint64_t Limit = 64 << 20;
    TempDir dir;
    // Not a KVL module at all, 4 GB long.
    WriteFile(dir / "big.KVL", {'X', 'X'});
    // Growing a file this way adds zeros that a sparse file does not store, so the 4 GB take up
    // next to no disk space.
    fs::resize_file(dir / "big.KVL", 4 * Gigabyte);
    // A sound one whose three samples declare a gigabyte each.
    Bytes kvl = Converted(TwoPatterns());
    for (const std::size_t slot : {0, 1, 2}) {
        // The length stands at offset 34 of each 46-byte record, and the records begin at 299; for
        // slot 1 that is 299 + 46 + 34 = 379.
        PutLittleLong(&kvl[299 + slot * 46 + 34], Gigabyte);
    }
    WriteFile(dir / "heavy.KVL", kvl);
    // The length has to match what the header declares: 5245 bytes up to the bodies plus three
    // times 1073741824 for the samples. Otherwise the file would be refused and the memory for a
    // listing never be tested.
    fs::resize_file(dir / "heavy.KVL", 3197 + 2 * 1024 + 3 * Gigabyte);

    const ProgramOutput big = RunProgram({.Program = KvlDumpProgram,
                                          .Directory = dir.Path,
                                          .Arguments = {"big.KVL"},
                                          .AddressSpaceLimit = Limit});
    EXPECT_EQ(big.Code, static_cast<int>(DumpExit::NotSound));
    EXPECT_EQ(big.Errors,
              "kvldump: big.KVL is not a sound KVL module: the signature is not \"KV\"\n");
    const ProgramOutput heavy = RunProgram({.Program = KvlDumpProgram,
                                            .Directory = dir.Path,
                                            .Arguments = {"--no-patterns", "heavy.KVL"},
                                            .AddressSpaceLimit = Limit});
    EXPECT_EQ(heavy.Code, static_cast<int>(DumpExit::Shown)) << heavy.Errors;
    // Slot 01 with its full length shows that the sizes come from the sample table, since a body
    // of that size could not be loaded under the limit.
    EXPECT_NE(heavy.Output.find("  01  1073741824"), std::string::npos) << heavy.Output;
}

// A listing is built in memory; where the system will not give it that memory, the run says so
// in one line and ends with the code its siblings give, not with an abort. The same limit lets
// a small listing through, so it is the listing that the memory was refused for.
TEST(KvlDump, AListingThatMemoryCannotBeHadForIsExitSix) {
#ifdef VELDRAN_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit allows";
#endif
#ifdef _WIN32
    GTEST_SKIP() << "a limit on the memory a program may map (RLIMIT_AS) is POSIX";
#endif
    // Must lie between two needs: enough for the program to start and list small.KVL, too little
    // for it to list full.KVL. A change in what the program needs at its start can call for
    // another value.
    constexpr std::uint64_t Limit = 1'700'000;
    TempDir dir;
    ModBuilder full(4);
    full.SetPatternCount(64);
    // Fills every cell so that all 64 patterns are stored. Each row line then takes 3 + 4 * 16
    // characters and a line end, 68 bytes or more, so the 4096 rows alone come to over 278,000
    // bytes of text.
    for (std::size_t p = 0; p < 64; ++p) {
        full.Orders[p] = static_cast<std::uint8_t>(p);
        for (std::size_t row = 0; row < 64; ++row) {
            for (std::size_t channel = 0; channel < 4; ++channel) {
                full.SetCell(p, row, channel, {.Period = 428, .Instrument = 1});
            }
        }
    }
    // The order entries were set one by one, so the length of the song is set by hand here.
    full.SongLength = 64;
    WriteFile(dir / "full.KVL", Converted(full));
    WriteFile(dir / "small.KVL", Converted(TwoPatterns()));

    const ProgramOutput refused = RunProgram({.Program = KvlDumpProgram,
                                              .Directory = dir.Path,
                                              .Arguments = {"full.KVL"},
                                              .AddressSpaceLimit = Limit});
    EXPECT_EQ(refused.Code, static_cast<int>(DumpExit::OutOfMemory)) << refused.Errors;
    EXPECT_EQ(refused.Errors, "kvldump: not enough memory to list full.KVL\n");
    // The control run: without it, a limit too low for the program to do anything could pass for a
    // listing that did not fit.
    const ProgramOutput small = RunProgram({.Program = KvlDumpProgram,
                                            .Directory = dir.Path,
                                            .Arguments = {"small.KVL"},
                                            .AddressSpaceLimit = Limit});
    EXPECT_EQ(small.Code, static_cast<int>(DumpExit::Shown)) << small.Errors;
}

}  // namespace
