// SPDX-License-Identifier: MIT
// The names of streams, as a shell hands them to the programs: "-" for standard input and output,
// /dev/fd/N and /proc/self/fd/N from a process substitution, files of /proc whose size reads 0.
// Each is taken as typed and read or written as a stream; a module written to standard output
// comes out alone, every word of the run gone to standard error; and a terminal is neither read
// nor written. Real runs of the real programs, through bash where a pipeline or a substitution
// is what the case is.
#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/converters.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// `script` run by bash -c in `directory`, with pipefail, so that a pipeline fails as any of its
// programs does.
ProgramOutput Shell(const fs::path& directory, const std::string& script) {
    return RunProgram({.Program = "/bin/bash",
                       .Directory = directory,
                       .Arguments = {"-c", "set -o pipefail; " + script}});
}

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class StreamNames : public testing::TestWithParam<Converter> {
  protected:
    const Converter& converter = GetParam();
    std::string Source(const std::string& base) const { return SourceName(converter, base); }
    std::string Target(const std::string& base) const { return TargetName(converter, base); }
    // What the converter says before anything else on every run: veldran's empty line and
    // banner, nothing for kvl2mod.
    std::string Banner() const {
        return converter.Name == Veldran.Name ? "\n" + std::string(VeldranBanner) + "\n" : "";
    }
};

INSTANTIATE_TEST_SUITE_P(BothConverters, StreamNames, testing::ValuesIn(Converters), ConverterName);

// "-" is standard input as SOURCE and standard output as TARGET; a stream as SOURCE and no TARGET
// writes to standard output too. The whole source is read before anything is written, so one
// program's module goes through a pipe to the next, and nothing but the module reaches it.
TEST_P(StreamNames, AModuleGoesThroughAPipelineAlone) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const std::string converted = Text(ConvertedSource(converter));
    const std::string program = converter.Program();
    for (const std::string& command : {"cat " + Source("SONG") + " | " + program + " - - > out",
                                       "cat " + Source("SONG") + " | " + program + " - > out",
                                       program + " - < " + Source("SONG") + " > out"}) {
        const ProgramOutput run = Shell(dir.Path, command);
        EXPECT_EQ(run.Code, 0) << command << "\n" << run.Errors;
        EXPECT_EQ(Text(ReadFile(dir / "out").value_or(Bytes{})), converted) << command;
        EXPECT_EQ(run.Errors, Banner()) << command;
    }
    // Through the other program and back, and into kvldump, each reading standard input.
    const std::string there = converter.Name == Veldran.Name ? VeldranProgram : Kvl2ModProgram;
    const std::string back = converter.Name == Veldran.Name ? Kvl2ModProgram : VeldranProgram;
    const std::string kvl = converter.Name == Veldran.Name ? there + " - - | " : "";
    const ProgramOutput listed =
        Shell(dir.Path, "cat " + Source("SONG") + " | " + kvl + KvlDumpProgram + " -");
    EXPECT_EQ(listed.Code, 0) << listed.Errors;
    EXPECT_TRUE(listed.Output.starts_with("Title:")) << listed.Output.substr(0, 200);
    const ProgramOutput round = Shell(
        dir.Path, "cat " + Source("SONG") + " | " + there + " - - | " + back + " -v - - > again");
    EXPECT_EQ(round.Code, 0) << round.Errors;
    EXPECT_NE(round.Errors.find("- -> -: "), std::string::npos) << round.Errors;
    EXPECT_FALSE(ReadFile(dir / "again").value_or(Bytes{}).empty());
    EXPECT_EQ(FilesIn(dir.Path), (Lines{Source("SONG"), "again", "out"}));
}

// A stream is read to its end, however long, and what it held counts as a file's bytes do: a
// source of megabytes with more after it than a conversion reads converts, or is refused, through
// a pipe exactly as it does as a file, the same words with the same sizes in them.
TEST_P(StreamNames, AStreamIsReadToItsEndAndCountedAsAFileIs) {
    TempDir dir;
    Bytes source = converter.LargeSource();
    source.resize(source.size() + (5u << 20), 0x55);
    WriteFile(dir / Source("SONG"), source);
    const std::string program = converter.Program();
    const ProgramOutput from_file = Shell(dir.Path, program + " " + Source("SONG") + " - > file");
    const ProgramOutput from_pipe =
        Shell(dir.Path, "cat " + Source("SONG") + " | " + program + " - - > pipe");
    EXPECT_EQ(from_pipe.Code, from_file.Code);
    std::string said = from_file.Errors;
    if (const std::size_t at = said.find(Source("SONG")); at != std::string::npos) {
        said.replace(at, Source("SONG").size(), "-");
    }
    EXPECT_EQ(from_pipe.Errors, said);
    EXPECT_EQ(ReadFile(dir / "pipe"), ReadFile(dir / "file"));
    // veldran converts the module and leaves what follows it; kvl2mod refuses a file longer than
    // its header says, naming its size.
    if (converter.Name == Veldran.Name) {
        EXPECT_EQ(from_pipe.Code, 0) << from_pipe.Errors;
        EXPECT_GT(ReadFile(dir / "pipe").value_or(Bytes{}).size(), 4000000u);
        // kvldump lets a stream's sample bodies go by, and lists it as it lists the file.
        const ProgramOutput listed = Shell(dir.Path, KvlDumpProgram + " --no-patterns file");
        const ProgramOutput streamed =
            Shell(dir.Path, "cat file | " + KvlDumpProgram + " --no-patterns -");
        EXPECT_EQ(streamed.Code, 0) << streamed.Errors;
        EXPECT_EQ(streamed.Output, listed.Output);
    } else {
        EXPECT_EQ(from_pipe.Code, 3);
        EXPECT_NE(from_pipe.Errors.find("the file has " + std::to_string(source.size()) + " bytes"),
                  std::string::npos)
            << from_pipe.Errors;
    }
}

// What a shell's process substitution hands over, /dev/fd/N, and the same descriptors by their
// /proc names: taken as typed, read and written as streams, never given an extension.
TEST_P(StreamNames, ProcessSubstitutionsAndDescriptorNamesAreStreams) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const Bytes converted = ConvertedSource(converter);
    const std::string program = converter.Program();
    for (const std::string& command :
         {program + " <(cat " + Source("SONG") + ") /dev/fd/3 3>out",
          program + " /proc/self/fd/4 /proc/self/fd/3 4<" + Source("SONG") + " 3>out",
          program + " <(cat " + Source("SONG") + ") > out"}) {
        const ProgramOutput run = Shell(dir.Path, command);
        EXPECT_EQ(run.Code, 0) << command << "\n" << run.Output << run.Errors;
        EXPECT_EQ(ReadFile(dir / "out"), converted) << command;
        fs::remove(dir / "out");
    }
    const ProgramOutput listed = Shell(
        dir.Path, KvlDumpProgram + " <(" + program + " " + Source("SONG") + " -) --no-patterns");
    if (converter.Name == Veldran.Name) {
        EXPECT_EQ(listed.Code, 0) << listed.Errors;
        EXPECT_TRUE(listed.Output.starts_with("Title:")) << listed.Output;
    }
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

// A terminal is neither read as a module nor written into: "-" with standard input or standard
// output a terminal is refused, and the words go to standard error.
TEST_P(StreamNames, ATerminalAsStandardInputIsRefused) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string terminal = ::ttyname(slave);
    const ProgramOutput run =
        Shell(dir.Path, converter.Program() + " - " + Target("out") + " < " + terminal);
    ::close(slave);
    ::close(master);
    EXPECT_EQ(run.Code, 2);
    const std::string complaint =
        (converter.Name == Veldran.Name ? "Cannot read" : "kvl2mod: cannot read") +
        std::string(" -: a module is not read from a terminal");
    const Lines said = SplitLines(run.Output + run.Errors);
    EXPECT_EQ(said.empty() ? "" : said.back(), complaint) << run.Output << run.Errors;
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

// A file of /proc whose size the system gives as 0 is read to its end: kvldump and kvl2mod judge
// it by what it holds ("Linux version ..."), not as an empty file. (kvl2mod reads it through a
// link whose name has the extension that /proc's names lack.)
TEST(ProcFiles, AFileWhoseSizeReadsZeroIsReadToItsEnd) {
    const std::string version = "/proc/version";
    if (!fs::exists(version) || fs::file_size(version) != 0) {
        GTEST_SKIP() << "no /proc/version whose size reads 0";
    }
    TempDir dir;
    const std::string wrong = "is not a sound KVL module: the signature is not \"KV\"";
    const ProgramOutput listed =
        RunProgram({.Program = KvlDumpProgram, .Directory = dir.Path, .Arguments = {version}});
    EXPECT_EQ(listed.Code, 3);
    EXPECT_EQ(listed.Errors, "kvldump: " + version + " " + wrong + "\n");
    fs::create_symlink(version, dir / "version.KVL");
    const ProgramOutput converted = RunProgram({.Program = Kvl2ModProgram,
                                                .Directory = dir.Path,
                                                .Arguments = {"version.KVL", "out.MOD"}});
    EXPECT_EQ(converted.Code, 3);
    EXPECT_EQ(converted.Errors, "kvl2mod: version.KVL " + wrong + "\n");
    EXPECT_EQ(FilesIn(dir.Path), Lines{"version.KVL"});
}

}  // namespace
