// Files and runs for the tests: a temporary directory, whole-file reads and writes, and runs of
// the programs with their console output captured.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kvl2mod/run.h"
#include "veldran/run.h"

using Bytes = std::vector<std::uint8_t>;

// A fresh directory, removed with everything in it when the object goes.
struct TempDir {
    std::filesystem::path Path;

    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    std::filesystem::path operator/(const std::string& name) const { return Path / name; }
};

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
std::optional<Bytes> ReadFile(const std::filesystem::path& path);

// The lines of README.md between `intro` and the next line "```": what a fenced block of the
// README shows. Empty when the README has no such block.
std::string ReadmeBlockAfter(const std::string& intro);

// The names of the regular files in a directory, sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& directory);

// A temporary file that stands in for a console, and what was written to it.
struct ConsoleCapture {
    std::FILE* File;

    ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    ~ConsoleCapture();

    Console Target() const;
    std::string Text() const;
};

// `text` split at its line ends.
std::vector<std::string> SplitLines(const std::string& text);

struct RunOutput {
    ExitCode Code;
    std::string Console;             // everything printed, as it was printed
    std::vector<std::string> Lines;  // the same, split into lines
};

// Runs the converter with `arguments` from inside `directory`, restoring the working
// directory afterwards.
RunOutput RunIn(const std::filesystem::path& directory, const std::vector<std::string>& arguments);

struct Kvl2ModOutput {
    Kvl2ModExit Code;
    std::string Out;                  // standard output, as it was printed
    std::vector<std::string> Lines;   // the same, split into lines
    std::vector<std::string> Errors;  // standard error's lines
};

// Runs kvl2mod with `arguments` from inside `directory`, restoring the working directory
// afterwards.
Kvl2ModOutput RunKvl2ModIn(const std::filesystem::path& directory,
                           const std::vector<std::string>& arguments);

// The built programs.
extern const std::string VeldranProgram;
extern const std::string KvlDumpProgram;
extern const std::string Kvl2ModProgram;

// Where a started program's standard output goes.
enum class OutputTo : std::uint8_t {
    Capture,     // a file whose bytes the run gives back
    Closed,      // no descriptor at all (">&-")
    BrokenPipe,  // a pipe whose read end is already closed ("| true" that has ended)
};

// How a test starts a program: as a shell would, with default signal handling.
struct ProgramStart {
    std::string Program = VeldranProgram;
    std::filesystem::path Directory;
    std::vector<std::string> Arguments;
    rlim_t FileSizeLimit = RLIM_INFINITY;
    rlim_t AddressSpaceLimit = RLIM_INFINITY;  // bytes of memory the program may map
    OutputTo Output = OutputTo::Capture;
    // Run as the unprivileged user "nobody" (the test itself must run as root).
    bool AsNobody = false;
};

// A program ended by a signal gives 128 + the signal's number as its code, as a shell
// reports it.
inline constexpr int SignalBase = 128;
inline constexpr int ChildFailed = 127;  // the program could not be started

struct ProgramOutput {
    int Code = ChildFailed;
    std::string Output;              // standard output, as captured
    std::string Errors;              // standard error
    std::vector<std::string> Lines;  // standard output in lines
};

// A program started and not yet waited for.
struct StartedProgram {
    pid_t Pid = -1;
    ConsoleCapture Output;
    ConsoleCapture Errors;
};

void StartProgram(const ProgramStart& start, StartedProgram& started);
ProgramOutput FinishProgram(StartedProgram& started);
ProgramOutput RunProgram(const ProgramStart& start);

// The converter started as a shell starts it, from inside `directory`, with a file size limit
// of `file_size_limit` bytes.
RunOutput RunProgramIn(const std::filesystem::path& directory,
                       const std::vector<std::string>& arguments,
                       rlim_t file_size_limit = RLIM_INFINITY);

// The same for kvl2mod, with standard error apart.
Kvl2ModOutput RunKvl2ModProgramIn(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments,
                                  rlim_t file_size_limit = RLIM_INFINITY);

// Whether the test runs as root, and lets "nobody" into `directory` and write there.
bool RunningAsRoot();
void OpenToEveryone(const std::filesystem::path& directory);
// The user and group IDs of "nobody".
uid_t NobodyUser();
gid_t NobodyGroup();
