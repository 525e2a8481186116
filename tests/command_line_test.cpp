// The run as a user meets it: the banner, the options, the name count, and the refusals that end
// a run before anything is converted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "util/block_memory.h"

namespace {

std::vector<std::string> Said(std::string_view message) {
    return {"", std::string(Banner), std::string(message)};
}

TEST(CommandLine, TheBannerBeginsWithTheVersion) {
    ASSERT_TRUE(Banner.starts_with("VELDRAN v0.22, "));
}

TEST(CommandLine, WrongArgumentCountsPrintTheUsageAndTouchNoFile) {
    const std::vector<std::vector<std::string>> wrong = {{}, {"A", "B", "C"}, {"A", "B", "C", "D"}};
    for (const auto& arguments : wrong) {
        TempDir dir;
        WriteFile(dir / "A.MOD", ModBuilder(4).Build());
        const RunOutput run = RunIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ExitCode::Usage);
        EXPECT_EQ(run.Lines, Said("Usage: VELDRAN <modname[.MOD]> [<kvlname[.KVL]>]"));
        EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"A.MOD"});
    }
}

TEST(CommandLine, ASourceThatIsMissingOrNotARegularFileIsNotFound) {
    TempDir dir;
    std::filesystem::create_directory(dir / "FOLDER.MOD");
    for (const std::string name : {"MISSING", "FOLDER", "FOLDER.MOD"}) {
        const RunOutput run = RunIn(dir.Path, {name});
        EXPECT_EQ(run.Code, ExitCode::FileNotFound) << name;
        EXPECT_EQ(run.Lines, Said("File not found.")) << name;
    }
    EXPECT_TRUE(FilesIn(dir.Path).empty());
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
        EXPECT_EQ(run.Code, ExitCode::UnknownType) << label;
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
        EXPECT_EQ(run.Code, ExitCode::Converted) << signature << "\n" << run.Console;
    }
}

TEST(CommandLine, AStoreThatCannotBeObtainedIsNotEnoughMemory) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
    LimitBlockSize(1024);
    const RunOutput run = RunIn(dir.Path, {"SONG"});
    LimitBlockSize(NoBlockLimit);
    EXPECT_EQ(run.Code, ExitCode::OutOfMemory);
    EXPECT_EQ(run.Lines, Said("Not enough memory."));
    EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"});
}

TEST(CommandLine, HelpShowsTheUsageEveryArgumentAndOptionAndTheExitCodes) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-h"}, {"--help"}, {"SONG", "-h"}, {"-v", "--help", "A", "B"}}) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
        const RunOutput run = RunIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ExitCode::Shown) << arguments[0];
        ASSERT_GE(run.Lines.size(), 3u);
        EXPECT_EQ(run.Lines[0], "");
        EXPECT_EQ(run.Lines[1], Banner);
        EXPECT_EQ(run.Lines[2], UsageLine);
        EXPECT_EQ(FilesIn(dir.Path), std::vector<std::string>{"SONG.MOD"}) << "nothing converted";

        std::string help = "\n";
        for (std::size_t i = 3; i < run.Lines.size(); ++i) {
            help += run.Lines[i] + "\n";
        }
        for (const std::string_view entry :
             {"  modname ", "  kvlname ", "  -h, --help ", "  -V, --version ", "  -v, --verbose ",
              "  -- ", "Exit codes:"}) {
            EXPECT_NE(help.find(std::string("\n") + std::string(entry)), std::string::npos)
                << entry;
        }
        for (int code = 0; code <= 6; ++code) {
            EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
        }
    }
}

TEST(CommandLine, TheReadmeShowsTheHelpAsItIs) {
    TempDir dir;
    const std::string help = RunIn(dir.Path, {"--help"}).Console;
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(ReadmeBlockAfter("`veldran --help` prints:\n\n```\n"), help);
}

TEST(CommandLine, VersionIsTheBannerLineAlone) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-V"}, {"--version"}, {"SONG", "-V", "-h"}}) {
        TempDir dir;
        WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
        const RunOutput run = RunIn(dir.Path, arguments);
        EXPECT_EQ(run.Code, ExitCode::Shown);
        EXPECT_EQ(run.Console, std::string(Banner) + "\n");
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
        EXPECT_EQ(run.Code, ExitCode::Usage) << arguments[0];
        EXPECT_EQ(run.Lines, Said(UsageLine)) << arguments[0];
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
        {{"-"}, "-.MOD", "-.KVL", false},  // a lone "-" is a name like any other
    };
    for (const auto& c : cases) {
        TempDir dir;
        ModBuilder module;
        module.SetCell(0, 0, 0, {.Period = 428, .Instrument = 1});
        WriteFile(dir / c.Source, module.Build());
        const RunOutput run = RunIn(dir.Path, c.Arguments);
        EXPECT_EQ(run.Code, ExitCode::Converted) << c.Source << "\n" << run.Console;
        std::vector<std::string> expected{c.Source, c.Target};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesIn(dir.Path), expected);
        if (c.Verbose) {
            ASSERT_EQ(run.Lines.size(), 3u) << run.Console;
            EXPECT_TRUE(run.Lines[2].starts_with(c.Source + " -> " + c.Target + ": "))
                << run.Lines[2];
        } else {
            EXPECT_EQ(run.Lines, (std::vector<std::string>{"", std::string(Banner)}));
        }
    }
}

}  // namespace
