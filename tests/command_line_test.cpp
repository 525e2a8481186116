// SPDX-License-Identifier: MIT
// The run as a user meets it: the banner, the options, the name count, and the refusals that end
// a run before anything is converted.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kvldump/dump_run.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/host_facts.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "util/block_memory.h"
#include "util/host_rules.h"

namespace {

std::vector<std::string> Said(std::string_view message) {
    return {"", std::string(VeldranBanner), std::string(message)};
}

// The version is written once, in the build's project(); every program's version line says it.
TEST(CommandLine, EveryProgramsVersionLineIsTheBuildsVersion) {
    const std::vector<std::pair<std::string, std::string>> programs = {
        {VeldranProgram, "VELDRAN"}, {Kvl2ModProgram, "kvl2mod"}, {KvlDumpProgram, "kvldump"}};
    for (const auto& [program, name] : programs) {
        for (const std::string option : {"-V", "--version"}) {
            TempDir dir;
            const ProgramOutput run =
                RunProgram({.Program = program, .Directory = dir.Path, .Arguments = {option}});
            EXPECT_EQ(run.Code, 0) << name;
            ASSERT_EQ(run.Lines.size(), 1u) << name << " " << option;
            EXPECT_TRUE(run.Lines[0].starts_with(name + " v" + VELDRAN_PROJECT_VERSION + ", "))
                << run.Lines[0];
            EXPECT_EQ(run.Errors, "") << name;
        }
    }
}

// The exit codes a program's help lists ("  N  meaning") and those its manual page explains
// (".TP" then ".B N" under EXIT STATUS) are the same codes.
TEST(CommandLine, EveryManualPageExplainsTheExitCodesOfItsProgramsHelp) {
    const std::vector<std::pair<std::string, std::string>> programs = {
        {VeldranProgram, "veldran"}, {Kvl2ModProgram, "kvl2mod"}, {KvlDumpProgram, "kvldump"}};
    for (const auto& [program, name] : programs) {
        TempDir dir;
        const ProgramOutput help =
            RunProgram({.Program = program, .Directory = dir.Path, .Arguments = {"--help"}});
        std::set<int> in_help;
        bool listed = false;
        for (const std::string& line : help.Lines) {
            listed = listed || line == "Exit codes:";
            if (listed && line.size() > 4 && line.starts_with("  ") && std::isdigit(line[2]) &&
                line.substr(3, 2) == "  ") {
                in_help.insert(line[2] - '0');
            }
        }
        std::ifstream page(std::string(VELDRAN_SOURCE_DIR) + "/doc/" + name + ".1.in");
        ASSERT_TRUE(page) << name;
        std::set<int> in_page;
        bool exit_status = false;
        std::string previous, line;
        while (std::getline(page, line)) {
            if (line.starts_with(".SH")) {
                exit_status = line == ".SH EXIT STATUS";
            } else if (exit_status && previous == ".TP" && line.starts_with(".B ")) {
                in_page.insert(std::stoi(line.substr(3)));
            }
            previous = line;
        }
        EXPECT_FALSE(in_help.empty()) << name;
        EXPECT_EQ(in_page, in_help) << name;
    }
}

// No name, or three and more with no folder last: the usage, and where several names were given,
// how to give them.
TEST(CommandLine, WrongArgumentCountsPrintTheUsageAndTouchNoFile) {
    const std::string usage = "Usage: VELDRAN <modname[.MOD]> [<kvlname[.KVL]>]";
    const std::string several = "To convert several modules, name a folder last.";
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> wrong = {
        {{}, Said(usage)},
        {{"A", "B", "C"}, {"", std::string(VeldranBanner), usage, several}},
        {{"A", "B", "C", "D"}, {"", std::string(VeldranBanner), usage, several}},
    };
    for (const auto& [arguments, said] : wrong) {
        TempDir dir;
        WriteFile(dir / "A.MOD", ModBuilder(4).Build());
        const RunOutput run = RunIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ConverterExit::Usage);
        EXPECT_EQ(run.Lines, said);
        EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"A.MOD"});
    }
}

// (A name typed as a folder's is a folder of sources; "FOLDER" is not one, and FOLDER.MOD, which
// it stands for, is no file.)
TEST(CommandLine, ASourceThatIsMissingOrNotARegularFileIsNotFound) {
    TempDir dir;
    std::filesystem::create_directory(dir / "FOLDER.MOD");
    WriteFile(dir / "FILE.MOD", ModBuilder(4).Build());
    // The last two name a folder that is not there, and one that is a file.
    for (const std::string name : {"MISSING", "FOLDER", "GONE/SONG", "FILE.MOD/SONG"}) {
        const RunOutput run = RunIn(dir.Path, {name});
        EXPECT_EQ(run.Code, ConverterExit::CannotOpen) << name;
        EXPECT_EQ(run.Lines, Said("File not found.")) << name;
    }
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"FILE.MOD"});
}

// A source that is there but cannot be opened is not "File not found.": the user needs the
// reason, as a file of another user's, or no descriptor left to open it with, gives it.
TEST(CommandLine, ASourceThatIsThereButCannotBeOpenedSaysWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX users and descriptor limits; a source another program holds has a "
                    "Windows test of its own";
#else
    TempDir dir;
    OpenToEveryone(dir.Path);
    WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
#ifndef VELDRAN_SANITIZED
    // Three descriptors are the standard streams': the source would be the fourth. (The
    // sanitizers' start-up needs descriptors of its own.)
    const ProgramOutput no_descriptor =
        RunProgram({.Directory = dir.Path, .Arguments = {"SONG"}, .OpenFileLimit = 3});
    EXPECT_EQ(no_descriptor.Code, static_cast<int>(ConverterExit::CannotRead));
    EXPECT_EQ(no_descriptor.Lines, Said("Cannot read SONG.MOD: Too many open files"));
#endif
    if (RunningAsRoot()) {
        ASSERT_EQ(::chmod((dir / "SONG.MOD").c_str(), 0600), 0);
        const ProgramOutput theirs =
            RunProgram({.Directory = dir.Path, .Arguments = {"SONG"}, .AsNobody = true});
        EXPECT_EQ(theirs.Code, static_cast<int>(ConverterExit::CannotRead));
        EXPECT_EQ(theirs.Lines, Said("Cannot read SONG.MOD: Permission denied"));
    }
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
#endif
}

TEST(CommandLine, AnUnrecognisedSourceIsAnUnknownModuleTypeAndNotASuccess) {
    Bytes cut = ModBuilder(4).Build();
    cut.resize(1082);  // ends inside "M.K."
    Bytes lower = ModBuilder(4).Build();
    lower[1080] = 'm', lower[1082] = 'k';
    const std::vector<std::pair<std::string, Bytes>> sources = {
        {"1,000 bytes", Bytes(1000, 0x41)},
        {"1,082 bytes", cut},
        {"lower-case signature", lower},
        {"empty file", {}},
    };
    for (const auto& [label, bytes] : sources) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", bytes);
        const RunOutput run = RunIn(dir.Path, {"SONG"});
        EXPECT_EQ(run.Code, ConverterExit::NotAModule) << label;
        EXPECT_EQ(run.Lines, Said("Unknown module type")) << label;
        EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"}) << label;
    }
}

TEST(CommandLine, EachSignatureIsAccepted) {
    for (const std::string signature : {"M.K.", "FLT4", "6CHN", "8CHN"}) {
        TempDir dir;
        ModBuilder module(signature == "6CHN" ? 6 : signature == "8CHN" ? 8 : 4);
        module.Signature = signature;
        WriteFile(dir / "SONG.MOD", module.Build());
        const RunOutput run = RunIn(dir.Path, {"SONG"});
        EXPECT_EQ(run.Code, ConverterExit::Converted) << signature << "\n" << run.Console;
    }
}

TEST(CommandLine, AStoreThatCannotBeObtainedIsNotEnoughMemory) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
    LimitBlockSize(1024);
    const RunOutput run = RunIn(dir.Path, {"SONG"});
    LimitBlockSize(NoBlockLimit);
    EXPECT_EQ(run.Code, ConverterExit::OutOfMemory);
    EXPECT_EQ(run.Lines, Said("Not enough memory."));
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
}

TEST(CommandLine, HelpShowsTheUsageEveryArgumentAndOptionAndTheExitCodes) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-h"}, {"--help"}, {"SONG", "-h"}, {"-v", "--help", "A", "B"}}) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
        const RunOutput run = RunIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ConverterExit::Shown) << arguments[0];
        ASSERT_GE(run.Lines.size(), 3u);
        EXPECT_EQ(run.Lines[0], "");
        EXPECT_EQ(run.Lines[1], VeldranBanner);
        EXPECT_EQ(run.Lines[2], VeldranUsage);
        EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"}) << "nothing converted";

        std::string help = "\n";
        for (std::size_t i = 3; i < run.Lines.size(); ++i) {
            help += run.Lines[i] + "\n";
        }
        for (const std::string_view entry :
             {"  modname ", "  kvlname ", "  folder ", "  -h, --help ", "  -V, --version ",
              "  -v, --verbose ", "  -r, --recursive ", "  -- ", "Exit codes:"}) {
            EXPECT_NE(help.find(std::string("\n") + std::string(entry)), std::string::npos)
                << entry;
        }
        for (int code = 0; code <= 7; ++code) {
            EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
        }
    }
}

TEST(CommandLine, TheReadmeShowsTheHelpAsItIs) {
    TempDir dir;
    const std::string help = RunIn(dir.Path, {"--help"}).Console;
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(HostLines(ReadmeBlockAfter("`veldran --help` prints:\n\n```\n")), help);
}

TEST(CommandLine, VersionIsTheBannerLineAlone) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-V"}, {"--version"}, {"SONG", "-V", "-h"}}) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
        const RunOutput run = RunIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ConverterExit::Shown);
        EXPECT_EQ(run.Console, HostLines(std::string(VeldranBanner) + "\n"));
        EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
    }
}

TEST(CommandLine, AnUnknownOptionOrAWrongNameCountBesideOptionsIsAUsageError) {
    const std::vector<std::vector<std::string>> wrong = {
        {"-x.mod"}, {"SONG", "--bogus"}, {"-vh", "SONG"},          {"-v"},
        {"--"},     {"-v", "--"},        {"SONG", "B", "C", "-v"},
    };
    for (const auto& arguments : wrong) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
        WriteFile(dir / "-x.mod", ModBuilder(4).Build());
        const RunOutput run = RunIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ConverterExit::Usage) << arguments[0];
        std::vector<std::string> said = Said(VeldranUsage);
        if (arguments.size() == 4) {
            said.push_back("To convert several modules, name a folder last.");
        }
        EXPECT_EQ(run.Lines, said) << arguments[0];
        EXPECT_EQ(FilesIn(dir.Path), (std::vector<std::string>{"-x.mod", "SONG.MOD"}));
    }
}

TEST(CommandLine, NamesAreFoundBetweenOptionsInAnyPosition) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string Source;  // already in the directory
        std::string Target;  // expected
        bool Verbose;
    };
    const std::vector<Case> cases = {
        {{"-v", "A", "B"}, "A.MOD", "B.KVL", true},
        {{"A", "-v", "B"}, "A.MOD", "B.KVL", true},
        {{"A", "B", "--verbose"}, "A.MOD", "B.KVL", true},
        {{"--", "-x.mod"}, "-x.mod", "-x.KVL", false},
        {{"-v", "--", "-x.mod", "-out"}, "-x.mod", "-out.KVL", true},
        {{"--", "-v"}, "-v.MOD", "-v.KVL", false},
        // A lone "-" is standard input (a stream test's case); a file of that name is "./-".
        {{"./-"}, "-.MOD", "-.KVL", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ModBuilder module;
        module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
        WriteFile(dir / c.Source, module.Build());
        const RunOutput run = RunIn(dir.Path, c.Arguments);
        EXPECT_EQ(run.Code, ConverterExit::Converted) << c.Source << "\n" << run.Console;
        std::vector<std::string> expected{c.Source, c.Target};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(dir.Path), expected);
        if (c.Verbose) {
            ASSERT_EQ(run.Lines.size(), 3u) << run.Console;
            EXPECT_TRUE(run.Lines[2].starts_with(c.Source + " -> " + c.Target + ": "))
                << run.Lines[2];
        } else {
            EXPECT_EQ(run.Lines, (std::vector<std::string>{"", std::string(VeldranBanner)}));
        }
    }
}

TEST(CommandLine, AnEmptyTargetCountsAsNone) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
    const RunOutput run = RunIn(dir.Path, {"SONG", ""});
    EXPECT_EQ(run.Code, ConverterExit::Converted) << run.Console;
    EXPECT_EQ(FilesIn(dir.Path), (std::vector<std::string>{"SONG.KVL", "SONG.MOD"}));
}

// The converter in process, with everything it says sent to `console`.
ConverterExit RunWithConsole(const TempDir& dir, const std::vector<std::string>& arguments,
                             const Console& console) {
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path);
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const ConverterExit code = RunVeldran(views, console);
    std::filesystem::current_path(previous);
    return code;
}

// As the standard tools do, a run whose words did not reach its output does not end as if they
// had: exit code 7, unless the run failed with a code of its own. The conversion stays done.
TEST(CommandLine, OutputThatCannotBeWrittenIsNotASuccess) {
    const OpenFile failing = OutputThatFails();
    const Console console{.Handle = failing.Handle};
    ModBuilder module;
    module.SetSample(0, "s", Bytes(100, 1));
    const Bytes whole = module.Build();
    struct Case {
        std::vector<std::string> Arguments;
        Bytes Source;
        ConverterExit Expected;
        bool Converts;
    };
    const std::vector<Case> cases = {
        {{"-h"}, whole, ConverterExit::OutputLost, false},
        {{"-V"}, whole, ConverterExit::OutputLost, false},
        {{"SONG"}, whole, ConverterExit::OutputLost, true},        // the banner is lost
        {{"-v", "SONG"}, whole, ConverterExit::OutputLost, true},  // and the report
        {{"SONG"},
         Bytes(whole.begin(), whole.end() - 10),
         ConverterExit::OutputLost,
         true},                                                  // warning
        {{"MISSING"}, whole, ConverterExit::CannotOpen, false},  // a failure keeps its own code
        {{"-x"}, whole, ConverterExit::Usage, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", c.Source);
        EXPECT_EQ(RunWithConsole(dir, c.Arguments, console), c.Expected) << c.Arguments.back();
        EXPECT_EQ(std::filesystem::exists(dir / "SONG.KVL"), c.Converts) << c.Arguments.back();
    }

    // The programs as a shell starts them: standard output closed (">&-"), or a pipe whose
    // reader has gone ("| true"), where the banner's write would otherwise end the run.
    TempDir dir;
    WriteFile(dir / "SONG.MOD", whole);
    const Bytes converted = [&] {
        TempDir elsewhere;
        WriteFile(elsewhere / "SONG.MOD", whole);
        RunIn(elsewhere.Path, {"SONG"});
        return ReadFile(elsewhere / "SONG.KVL").value_or(Bytes{});
    }();
    for (const OutputTo output : OutputsThatLoseWords()) {
        const ProgramOutput version =
            RunProgram({.Directory = dir.Path, .Arguments = {"-V"}, .Output = output});
        EXPECT_EQ(version.Code, static_cast<int>(ConverterExit::OutputLost));
        std::filesystem::remove(dir / "SONG.KVL");
        const ProgramOutput run =
            RunProgram({.Directory = dir.Path, .Arguments = {"-v", "SONG"}, .Output = output});
        EXPECT_EQ(run.Code, static_cast<int>(ConverterExit::OutputLost));
        EXPECT_EQ(ReadFile(dir / "SONG.KVL"), converted);
        EXPECT_EQ(ReadFile(dir / "SONG.MOD"), whole);
        const ProgramOutput dump = RunProgram({.Program = KvlDumpProgram,
                                               .Directory = dir.Path,
                                               .Arguments = {"SONG.KVL"},
                                               .Output = output});
        EXPECT_EQ(dump.Code, static_cast<int>(DumpExit::CannotWrite));
        // A reader that has gone wanted no more; a closed output is worth a word.
        EXPECT_EQ(dump.Errors.empty(), output == OutputTo::BrokenPipe) << dump.Errors;
    }
}

// Names come from the command line as bytes: one that holds ESC, BEL, a newline or a backslash
// is shown with those bytes escaped, so that it cannot drive the terminal or split a one-line
// message; UTF-8 and every other printable byte stay as they are.
TEST(CommandLine, NamesInMessagesCannotDriveTheTerminal) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
    const RunOutput titled = RunIn(dir.Path, {"-v", "SONG", "x\x1b]0;t\x07"});
#ifdef _WIN32
    // No Windows file name holds a control character: the name is refused, and shown escaped.
    EXPECT_EQ(titled.Code, ConverterExit::CannotWrite) << titled.Console;
    ASSERT_EQ(titled.Lines.size(), 3u) << titled.Console;
    EXPECT_TRUE(titled.Lines[2].starts_with("Cannot write x\\x1B]0;t\\x07.KVL: "))
        << titled.Lines[2];
    // "\" separates folders there, and is shown as it is.
    const std::string backslash = "\\";
#else
    EXPECT_EQ(titled.Code, ConverterExit::Converted) << titled.Console;
    ASSERT_EQ(titled.Lines.size(), 3u) << titled.Console;
    EXPECT_TRUE(titled.Lines[2].starts_with("SONG.MOD -> x\\x1B]0;t\\x07.KVL: 4 channels"))
        << titled.Lines[2];
    EXPECT_TRUE(std::filesystem::exists(dir / "x\x1b]0;t\x07.KVL"));
    const std::string backslash = "\\\\";
#endif

    struct Refused {
        std::string Target;
        std::string Shown;
        bool Control;  // holds a control byte, which Windows refuses in a name as such
    };
    const std::vector<Refused> refused = {
        {"gone/a\nb", "Cannot write gone/a\\x0Ab.KVL: ", true},
        {"gone/x\\y", "Cannot write gone/x" + backslash + "y.KVL: ", false},
        {"gone/M\xC3\xBCsik", "Cannot write gone/M\xC3\xBCsik.KVL: ", false},
        {"gone/\x7F", "Cannot write gone/\\x7F.KVL: ", false},
        // The C1 controls, a terminal's commands too (0x9B is CSI), as bytes and in UTF-8, and
        // bytes that are no UTF-8.
        {"gone/a\x9B"
         "31m",
         "Cannot write gone/a\\x9B31m.KVL: ", false},
        {"gone/a\xC2\x9B"
         "31m",
         "Cannot write gone/a\\xC2\\x9B31m.KVL: ", false},
        {"gone/\xFF\xC3", "Cannot write gone/\\xFF\\xC3.KVL: ", false},
    };
    for (const Refused& r : refused) {
        const RunOutput run = RunIn(dir.Path, {"SONG", r.Target});
        EXPECT_EQ(run.Code, ConverterExit::CannotWrite);
        ASSERT_EQ(run.Lines.size(), 3u) << run.Console;
        EXPECT_TRUE(run.Lines[2].starts_with(r.Shown)) << run.Lines[2];
        if (!r.Control || DirectorySeparators.find('\\') == std::string_view::npos) {
            EXPECT_EQ(run.Lines, Said(r.Shown + MissingFolderText()));
        }
    }
}

// A terminal named as the source is refused, and opening it to find out must not make it the
// controlling terminal of a process that has none (a daemon, a job started with setsid).
TEST(CommandLine, ATerminalGivenAsTheSourceDoesNotBecomeTheControllingOne) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no controlling terminal; its console and other devices as a "
                    "source have a test of their own";
#else
    const pid_t child = ::fork();
    if (child == 0) {
        // A session of its own, without a controlling terminal, and a terminal to offer it.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (::setsid() < 0 || master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            ::_exit(ChildFailed);
        }
        const std::string terminal = ::ptsname(master);
        TempDir dir;
        const ConsoleCapture console;
        const std::vector<std::string_view> arguments = {terminal};
        if (RunVeldran(arguments, console.Target()) != ConverterExit::CannotOpen ||
            RunKvlDump(arguments, console.Target(), console.Target()) != DumpExit::CannotOpen) {
            ::_exit(2);
        }
        // With a controlling terminal, /dev/tty would open.
        ::_exit(::open("/dev/tty", O_RDWR | O_NOCTTY) < 0 ? 0 : 3);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not refused, 3: became the controlling terminal";
#endif
}

}  // namespace
