// The run as a user meets it: the banner, the argument count, and the refusals that end a run
// before anything is converted.
#include <gtest/gtest.h>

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

}  // namespace
