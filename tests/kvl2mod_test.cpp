// SPDX-License-Identifier: MIT
// kvl2mod as a user meets it: the names it reads and writes, the silence of a success, the
// verbose report and each of its loss lines, the help, the version, and the one-line complaints
// of a command line or a source it cannot take.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "host/file_io.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/host_facts.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/round_trip.h"
#include "tests/support/test_files.h"
#include "util/block_memory.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string UsageTail = " (Usage: kvl2mod [-v] [-r] [--sync] [--] SOURCE... [TARGET])";

// A KVL module as veldran writes it: two stored patterns and a looped sample.
Bytes SmallKvl() {
    ModBuilder module;
    module.SetOrders({0, 1});
    module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1, .Effect = 0xC, .Parameter = 0x20});
    module.SetCell(1, 63, 3, {.Period = 214, .Instrument = 1});
    ModSample& sample = module.SetSample(0, "lead", Bytes(64, 0x11));
    sample.LoopStartWords = 8;
    sample.LoopLengthWords = 8;
    return VeldranOf(module.Build()).value();
}

TEST(Kvl2Mod, NamesFollowVeldransRulesWithTheRolesSwapped) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string Source;  // put in the directory
        std::string Target;  // expected
    };
    const std::vector<Case> cases = {
        {{"SONG"}, "SONG.KVL", "SONG.MOD"},
        {{"song.kvl"}, "song.kvl", "song.MOD"},
        {{"sub.d/song"}, "sub.d/song.KVL", "sub.d/song.MOD"},
        {{"SONG.KVL", "out.d/theme"}, "SONG.KVL", "out.d/theme.MOD"},
        {{"SONG.KVL", "theme.mod"}, "SONG.KVL", "theme.mod"},
        {{"SONG", ""}, "SONG.KVL", "SONG.MOD"},  // an empty TARGET is none
        {{"--", "-x.kvl"}, "-x.kvl", "-x.MOD"},
        {{"./-"}, "-.KVL", "-.MOD"},  // a lone "-" is standard input
#ifdef _WIN32
        {{"v1.2\\tune"}, "v1.2\\tune.KVL", "v1.2\\tune.MOD"},  // "\" separates directories here
#else
        {{"v1.2\\tune"}, "v1.2\\tune", "v1.MOD"},  // "\" separates nothing here
#endif
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directories(dir / "sub.d");
        fs::create_directories(dir / "out.d");
        fs::create_directories(dir / "v1.2");
        WriteFile(dir / c.Source, SmallKvl());
        const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, c.Arguments);
        EXPECT_EQ(run.Code, ConverterExit::Converted) << c.Source << ": " << run.Errors.size();
        EXPECT_TRUE(run.Out.empty() && run.Errors.empty()) << c.Source;
        EXPECT_TRUE(ParseModule(ReadFile(dir / c.Target).value_or(Bytes{})).has_value())
            << c.Target;
    }
}

TEST(Kvl2Mod, ADeviceTypedAsTargetIsWrittenIntoAsTyped) {
    TempDir dir;
    WriteFile(dir / "SONG.KVL", SmallKvl());
#ifdef _WIN32
    // Windows has NUL, and no device that is always full.
    const Kvl2ModOutput nul = RunKvl2ModIn(dir.Path, {"SONG", "NUL"});
    EXPECT_EQ(nul.Code, ConverterExit::Converted);
    EXPECT_EQ(FilesIn(dir.Path), Lines{"SONG.KVL"});
#else
    const Kvl2ModOutput null = RunKvl2ModIn(dir.Path, {"SONG", "/dev/null"});
    EXPECT_EQ(null.Code, ConverterExit::Converted);
    const Kvl2ModOutput full = RunKvl2ModIn(dir.Path, {"SONG", "/dev/full"});
    EXPECT_EQ(full.Code, ConverterExit::CannotWrite);
    EXPECT_EQ(full.Errors, Lines{"kvl2mod: cannot write /dev/full: No space left on device"});
    EXPECT_EQ(FilesIn(dir.Path), Lines{"SONG.KVL"});
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
#endif
}

TEST(Kvl2Mod, VerboseSumsUpTheSongInOneLineWhenNothingIsLost) {
    TempDir dir;
    const Bytes kvl = SmallKvl();
    WriteFile(dir / "SONG.KVL", kvl);
    const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, {"-v", "SONG", "OUT"});
    EXPECT_EQ(run.Code, ConverterExit::Converted);
    const std::size_t bytes = ReadFile(dir / "OUT.MOD").value_or(Bytes{}).size();
    EXPECT_EQ(bytes, 1084u + 2 * 1024 + 64);
    EXPECT_EQ(run.Lines, Lines{"SONG.KVL -> OUT.MOD: 4 channels, 2 patterns, 1 sample, " +
                               std::to_string(bytes) + " bytes"});
    EXPECT_TRUE(run.Errors.empty());
    EXPECT_EQ(RoundTripFault(kvl), "");
}

// A KVL module from elsewhere that holds each kind of loss, some once and some twice.
KvlBuilder EveryLoss() {
    KvlBuilder kvl(6);
    kvl.Title = "a title longer than twenty bytes";
    kvl.Title.resize(29);
    kvl.SetSample(0, "a sample name that is longer", Bytes(5, 0x90));  // cut, odd
    KvlRecord& looped = kvl.SetSample(1, "looped", Bytes(64, 0x70));
    looped.LoopStart = 3;  // an odd loop start
    looped.LoopEnd = 20;
    kvl.Records[2].Name = std::string("a\0b", 3);  // cut at its NUL
    kvl.Records[2].Reserved = 1;
    kvl.Records[3].SlotWord = 0;
    kvl.Records[40].Name = "a name alone";
    kvl.Records[41].Volume = 10;
    kvl.Orders = {};
    kvl.Orders[0] = 1;
    kvl.Orders[1] = 50;   // above 41, the highest pattern 6 channels hold
    kvl.Orders[130] = 4;  // from 128 on; and there is no end marker
    kvl.SetCell(0, 0, 0, {.Note = 60});
    kvl.SetCell(0, 1, 0, {.Note = 62, .Volume = 100});
    kvl.SetCell(0, 2, 0, {.Volume = 30, .Code = 1, .Parameter = 2});
    kvl.SetCell(0, 3, 0, {.Code = 5, .Parameter = 1});
    kvl.SetCell(0, 4, 0, {.Code = 12, .Parameter = 1});
    kvl.SetCell(1, 5, 5, {.Code = 6, .Parameter = 0});
    kvl.SetCell(1, 6, 5, {.Code = 15, .Parameter = 0x12});
    kvl.SetCell(3, 0, 0, {.Note = 1});  // no entry can name it with the song this long
    kvl.SetPatternCount(5);
    return kvl;
}

TEST(Kvl2Mod, EachKindOfLossGetsOneLineWithItsCount) {
    TempDir dir;
    Bytes bytes = EveryLoss().Build();
    bytes[2] = 1, bytes[40] = 7;  // two of the header's fixed bytes
    WriteFile(dir / "SONG.KVL", bytes);
    const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, {"-v", "SONG"});
    EXPECT_EQ(run.Code, ConverterExit::Converted) << testing::PrintToString(run.Errors);
    const std::size_t size = ReadFile(dir / "SONG.MOD").value_or(Bytes{}).size();
    EXPECT_EQ(size, 1084u + 2 * 1536 + 6 + 64);
    const Lines expected = {
        "SONG.KVL -> SONG.MOD: 6 channels, 2 patterns, 2 samples, " + std::to_string(size) +
            " bytes",
        "  2 header bytes that KVL keeps at fixed values (2-3, 35, 38-42) hold others: not kept",
        "  1 title cut: a MOD title ends at 20 bytes or a NUL byte",
        "  2 sample names cut: a MOD sample name ends at 22 bytes or a NUL byte",
        "  2 slots above 31 hold a name or settings without a sample: lost (a MOD module has 31 "
        "slots)",
        "  2 slots have a reserved byte other than 0 or a slot word other than 8448: not kept",
        "  1 sample of an odd length: one byte of silence added to fill its last word",
        "  1 sample loop moved to whole words (a MOD loop starts and ends on a word)",
        "  1 order list without an end marker: the song ends after 128 positions",
        "  1 order entry from position 128 on lost (a MOD module has 128 positions)",
        "  1 order entry names a pattern above 41, which a 6-channel MOD module cannot hold: "
        "written as 0",
        "  1 stored pattern that no order entry names lost",
        "  2 notes without a period (60-62) lost",
        "  1 volume above 64 limited to 64",
        "  1 volume beside an effect lost: a MOD cell holds one of them",
        "  2 effects with the unused codes 5 and 12 dropped",
        "  2 effects that a MOD cell holds only as none (an arpeggio with parameter 0, a "
        "parameter without an effect) lost",
    };
    EXPECT_EQ(run.Lines, expected);
    EXPECT_TRUE(run.Errors.empty());
}

// The count of the order entries that a MOD module cannot hold, against a count of its own:
// every entry from position 128 on other than 0, but for the end marker. Without an end marker
// position 128 is an entry like the others. Random order lists, with and without a marker.
TEST(Kvl2Mod, TheOrderEntriesFrom128OnAreCountedEachOnce) {
    std::mt19937 random(16);
    const std::string line_end =
        " order entries from position 128 on lost (a MOD module has 128 "
        "positions)";
    for (int round = 0; round < 200; ++round) {
        KvlBuilder kvl;
        for (std::uint8_t& entry : kvl.Orders) {
            entry = static_cast<std::uint8_t>(random() % 3);  // patterns 0 to 2, or none
        }
        if (round == 0) {
            kvl.Orders.fill(1);  // no end marker, and every entry lost from 128 on
        } else if (round % 2 == 1) {
            kvl.Orders[random() % 256] = 255;
        }
        kvl.SetPatternCount(3);
        const auto marker = std::find(kvl.Orders.begin(), kvl.Orders.end(), 255);
        std::size_t lost = 0;
        for (std::size_t i = 128; i < 256; ++i) {
            lost += kvl.Orders[i] != 0 && kvl.Orders.begin() + i != marker ? 1 : 0;
        }
        TempDir dir;
        WriteFile(dir / "SONG.KVL", kvl.Build());
        const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, {"-v", "SONG"});
        ASSERT_EQ(run.Code, ConverterExit::Converted) << round;
        std::size_t said = 0;
        for (const std::string& line : run.Lines) {
            if (line.find(" order entr") != std::string::npos &&
                line.find("from position 128 on lost") != std::string::npos) {
                said = std::stoul(line);
            }
        }
        EXPECT_EQ(said, lost) << "round " << round;
        if (round == 0) {
            EXPECT_EQ(said, 128u);
            EXPECT_NE(std::find(run.Lines.begin(), run.Lines.end(), "  128" + line_end),
                      run.Lines.end());
        }
    }
}

// A loop of one word at its sample's end, 98 to 100 in a 100-byte sample, becomes the shortest
// MOD loop, two words from word 49: it ends at word 51, past the sample's 50, and the report
// says so rather than that the loop ends within its sample.
TEST(Kvl2Mod, ALoopGrownPastItsSamplesEndIsSaidToBeSo) {
    TempDir dir;
    KvlBuilder kvl;
    KvlRecord& looped = kvl.SetSample(0, "looped", Bytes(100, 0x80));
    looped.LoopStart = 98;
    looped.LoopEnd = 100;
    WriteFile(dir / "SONG.KVL", kvl.Build());
    const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, {"-v", "SONG"});
    ASSERT_EQ(run.Code, ConverterExit::Converted);
    const Bytes mod = ReadFile(dir / "SONG.MOD").value_or(Bytes{});
    ASSERT_GE(mod.size(), 1084u);
    // The first sample header's length, loop start and loop length, big-endian words.
    const auto word = [&](std::size_t at) { return mod[20 + at] << 8 | mod[20 + at + 1]; };
    EXPECT_EQ(word(22), 50);
    EXPECT_EQ(word(26), 49);
    EXPECT_EQ(word(28), 2);
    ASSERT_EQ(run.Lines.size(), 2u) << testing::PrintToString(run.Lines);
    EXPECT_EQ(run.Lines[1],
              "  1 sample loop now ends past its sample's end (a MOD loop is at least two words "
              "long): players may cut it");
}

TEST(Kvl2Mod, HelpAndVersionGoToStandardOutput) {
    for (const Lines& arguments : {Lines{"-h"}, Lines{"--help"}, Lines{"SONG", "-h", "-V"}}) {
        TempDir dir;
        const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ConverterExit::Shown);
        ASSERT_FALSE(run.Lines.empty());
        EXPECT_EQ(run.Lines[0], "Usage: kvl2mod [-v] [-r] [--sync] [--] SOURCE... [TARGET]");
        std::string help = "\n";
        for (const std::string& line : run.Lines) {
            help += line + "\n";
        }
        for (const std::string entry :
             {"  SOURCE ", "  TARGET ", "  -h, --help ", "  -V, --version ", "  -v, --verbose ",
              "  -r, --recursive ", "  -- "}) {
            EXPECT_NE(help.find("\n" + entry), std::string::npos) << entry;
        }
        for (int code = 0; code <= 7; ++code) {
            EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
        }
        EXPECT_TRUE(run.Errors.empty());
        EXPECT_TRUE(FilesIn(dir.Path).empty());
    }
    for (const Lines& arguments : {Lines{"-V"}, Lines{"--version"}, Lines{"-V", "-h"}}) {
        TempDir dir;
        const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ConverterExit::Shown);
        EXPECT_EQ(run.Out, HostLines(std::string(Kvl2ModVersion) + "\n"));
    }
}

// The README's synopsis of kvl2mod is the usage line its help begins with, and its -V line.
TEST(Kvl2Mod, TheReadmeShowsTheUsageAsItIs) {
    TempDir dir;
    const std::vector<std::string> help = RunKvl2ModIn(dir.Path, {"--help"}).Lines;
    ASSERT_FALSE(help.empty());
    ASSERT_TRUE(help[0].starts_with("Usage: "));
    EXPECT_EQ(ReadmeBlockAfter("## kvl2mod\n\n```\n"),
              help[0].substr(std::string("Usage: ").size()) + "\nkvl2mod -h | -V\n");
}

TEST(Kvl2Mod, AWrongCommandLineIsOneLineOnStandardErrorAndTouchesNoFile) {
    const std::vector<std::pair<Lines, std::string>> cases = {
        {{}, "no SOURCE given"},
        {{"-v"}, "no SOURCE given"},
        {{"--"}, "no SOURCE given"},
        {{"SONG", "--bogus"}, "unknown option \"--bogus\""},
        {{"-vh", "SONG"}, "unknown option \"-vh\""},
        {{"-\x1b[1m", "SONG"}, "unknown option \"-\\x1B[1m\""},
        {{"SONG", "B", "C"}, "\"C\" is no folder: to convert several modules, name a folder last"},
        {{"SONG", "B", "--", "-\n"},
         "\"-\\x0A\" is no folder: to convert several modules, name a folder last"},
    };
    for (const auto& [arguments, problem] : cases) {
        TempDir dir;
        WriteFile(dir / "SONG.KVL", SmallKvl());
        const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ConverterExit::Usage) << problem;
        EXPECT_EQ(run.Errors, Lines{"kvl2mod: " + problem + UsageTail});
        EXPECT_TRUE(run.Out.empty());
        EXPECT_EQ(FilesIn(dir.Path), Lines{"SONG.KVL"});
    }
}

TEST(Kvl2Mod, ASourceThatCannotBeOpenedIsExitTwo) {
    TempDir dir;
    fs::create_directory(dir / "FOLDER.KVL");
    std::vector<std::pair<std::string, std::string>> cases = {
        {"MISSING", "cannot open MISSING.KVL: " + MissingFileText()},
        {"FOLDER", "cannot open FOLDER.KVL: not a regular file"},
    };
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "FIFO.KVL").c_str(), 0600), 0);
    cases.push_back({"FIFO", "cannot open FIFO.KVL: not a regular file"});
    // Windows refuses a control byte in a name as such; on POSIX the name is only missing.
    cases.push_back({"\x1b]0;x\x07", "cannot open \\x1B]0;x\\x07.KVL: " + MissingFileText()});
#endif
    for (const auto& [name, problem] : cases) {
        const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, {name});
        EXPECT_EQ(run.Code, ConverterExit::CannotOpen) << name;
        EXPECT_EQ(run.Errors, Lines{"kvl2mod: " + problem});
        EXPECT_TRUE(run.Out.empty());
    }
    const Kvl2ModOutput escaped = RunKvl2ModIn(dir.Path, {"\x1b]0;x\x07"});
    EXPECT_EQ(escaped.Code, ConverterExit::CannotOpen);
    ASSERT_EQ(escaped.Errors.size(), 1u);
    EXPECT_TRUE(escaped.Errors[0].starts_with("kvl2mod: cannot open \\x1B]0;x\\x07.KVL: "))
        << escaped.Errors[0];
    EXPECT_TRUE(FilesIn(dir.Path).empty());
}

TEST(Kvl2Mod, MemoryThatCannotBeHadIsExitSixAndWritesNothing) {
    KvlBuilder kvl;
    kvl.SetSample(0, "big", Bytes(131070, 0x80));
    TempDir dir;
    WriteFile(dir / "SONG.KVL", kvl.Build());
    for (const std::uint64_t limit : {std::uint64_t{1024}, std::uint64_t{65536}}) {
        LimitBlockSize(limit);  // first the store, then the body cannot be had
        const Kvl2ModOutput run = RunKvl2ModIn(dir.Path, {"SONG"});
        LimitBlockSize(NoBlockLimit);
        EXPECT_EQ(run.Code, ConverterExit::OutOfMemory) << limit;
        EXPECT_EQ(run.Errors, Lines{"kvl2mod: not enough memory to convert SONG.KVL"});
        EXPECT_EQ(FilesIn(dir.Path), Lines{"SONG.KVL"});
    }
    EXPECT_EQ(BlocksInUse(), 0u);
}

TEST(Kvl2Mod, OutputThatCannotBeWrittenIsExitSeven) {
    TempDir dir;
    WriteFile(dir / "SONG.KVL", SmallKvl());
    const OpenFile failing = OutputThatFails();
    const Console out{.Handle = failing.Handle};
    const ConsoleCapture errors;
    const auto run = [&](std::vector<std::string_view> arguments) {
        return RunKvl2Mod(arguments, out, errors.Target());
    };
    const fs::path previous = fs::current_path();
    fs::current_path(dir.Path);
    EXPECT_EQ(run({"-v", "SONG"}), ConverterExit::OutputLost);
    EXPECT_EQ(run({"--help"}), ConverterExit::OutputLost);
    EXPECT_EQ(run({"-V"}), ConverterExit::OutputLost);
    EXPECT_EQ(run({"SONG", "OTHER"}), ConverterExit::Converted) << "nothing to say, nothing lost";
    EXPECT_EQ(run({"MISSING"}), ConverterExit::CannotOpen) << "a failure keeps its own code";
    fs::current_path(previous);
    // The conversion itself stands.
    EXPECT_EQ(FilesIn(dir.Path), (Lines{"OTHER.MOD", "SONG.KVL", "SONG.MOD"}));
    EXPECT_EQ(SplitLines(errors.Text()),
              (Lines{"kvl2mod: cannot write the report: " + FailedOutputText(),
                     "kvl2mod: cannot open MISSING.KVL: " + MissingFileText()}));

    // The program as a shell starts it: standard output closed (">&-"), or a pipe whose reader
    // has gone ("| true"). The target is written all the same.
    for (const OutputTo output : OutputsThatLoseWords()) {
        for (const Lines& arguments : {Lines{"-V"}, Lines{"-h"}, Lines{"-v", "SONG", "PIPED"}}) {
            const ProgramOutput shown = RunProgram({.Program = Kvl2ModProgram,
                                                    .Directory = dir.Path,
                                                    .Arguments = arguments,
                                                    .Output = output});
            EXPECT_EQ(shown.Code, static_cast<int>(ConverterExit::OutputLost)) << arguments[0];
        }
        // A reader that has gone wanted no more; a closed output is worth a word.
        const ProgramOutput report = RunProgram({.Program = Kvl2ModProgram,
                                                 .Directory = dir.Path,
                                                 .Arguments = {"-v", "SONG", "PIPED"},
                                                 .Output = output});
        EXPECT_EQ(report.Errors.empty(), output == OutputTo::BrokenPipe) << report.Errors;
        EXPECT_EQ(ReadFile(dir / "PIPED.MOD"), ReadFile(dir / "SONG.MOD"));
    }
}

}  // namespace
