// SPDX-License-Identifier: MIT
// Files and runs for the tests: a temporary directory, whole-file reads and writes, and runs of
// the programs with their console output captured. The same on every host; what differs lives in
// test_host_posix.cpp and test_host_windows.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/file_io.h"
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

// A path from a name held as UTF-8, as the programs hold names (on Windows a narrow path would
// be taken in the system's code page).
std::filesystem::path PathFromUtf8(std::string_view name);
// A path's name as UTF-8.
std::string Utf8Name(const std::filesystem::path& path);

// The lines of README.md between `intro` and the next line "```": what a fenced block of the
// README shows. Empty when the README has no such block.
std::string ReadmeBlockAfter(const std::string& intro);

// The names of the regular files in a directory, as UTF-8, sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& directory);

// A file of no name that is gone when closed, open for reading and writing, and everything in
// it (read with the system's own calls, past any read fault a test has injected).
OpenFile ScratchFile();
std::string ScratchText(const OpenFile& file);

// A temporary file that stands in for a console, and what was written to it.
struct ConsoleCapture {
    OpenFile File = ScratchFile();

    Console Target() const { return Console{.Handle = File.Handle}; }
    std::string Text() const { return ScratchText(File); }
};

// `text` split at its line ends, the host's own ("\r\n" on Windows) or "\n".
std::vector<std::string> SplitLines(const std::string& text);

// Lines ended by "\n", with the host's line ends instead: what a program prints for them.
std::string HostLines(std::string_view text);

struct RunOutput {
    ConverterExit Code;
    std::string Console;             // everything printed, as it was printed
    std::vector<std::string> Lines;  // the same, split into lines
};

// Runs the converter with `arguments` from inside `directory`, restoring the working
// directory afterwards; started as `launch` says (a drop, as Explorer starts it on Windows).
RunOutput RunIn(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                Launch launch = Launch::Command);

struct Kvl2ModOutput {
    ConverterExit Code;
    std::string Out;                  // standard output, as it was printed
    std::vector<std::string> Lines;   // the same, split into lines
    std::vector<std::string> Errors;  // standard error's lines
};

// Runs kvl2mod with `arguments` from inside `directory`, restoring the working directory
// afterwards.
Kvl2ModOutput RunKvl2ModIn(const std::filesystem::path& directory,
                           const std::vector<std::string>& arguments,
                           Launch launch = Launch::Command);

// The built programs.
extern const std::string VeldranProgram;
extern const std::string KvlDumpProgram;
extern const std::string Kvl2ModProgram;

// Where a started program's standard output goes.
enum class OutputTo : std::uint8_t {
    Capture,     // a file whose bytes the run gives back
    Closed,      // no descriptor at all (">&-")
    BrokenPipe,  // a pipe whose read end is already closed ("| true" that has ended)
    Given,       // ProgramStart::GivenOutput, a file of the test's own (a terminal, a socket)
    Console,     // Windows: the console of its own that NewConsole gives it; nothing captured
};

inline constexpr std::uint64_t NoLimit = UINT64_MAX;

// How a test starts a program: as a shell would, with default signal handling.
struct ProgramStart {
    std::string Program = VeldranProgram;
    std::filesystem::path Directory{};
    std::vector<std::string> Arguments{};  // UTF-8
    // POSIX only: a file size limit in bytes, the bytes of memory the program may map, and a run
    // as the unprivileged user "nobody" (the test itself must run as root).
    std::uint64_t FileSizeLimit = NoLimit;
    std::uint64_t AddressSpaceLimit = NoLimit;
    OutputTo Output = OutputTo::Capture;
    bool AsNobody = false;
    // Windows: a console of the program's own, which Interrupt can send Ctrl+C to.
    bool NewConsole = false;
    // POSIX: the most files the program may have open, and the supplementary groups of
    // "nobody" (none by default).
    std::uint64_t OpenFileLimit = NoLimit;
    std::vector<std::uint32_t> NobodyGroups{};
    // For OutputTo::Given.
    NativeFile GivenOutput = NoFile;
    // POSIX: a terminal that the program has as its controlling one, in a session of its own.
    std::string ControllingTerminal{};
    // Windows: no console and no standard handles at all, as a launcher starts a program.
    bool Detached = false;
    // Windows: the end of the command line as a user types it into cmd.exe, after the quoted
    // arguments, for the system's own parser to take apart.
    std::string TypedTail{};
    // POSIX: "NAME=VALUE" entries added to the program's environment (LD_PRELOAD, a fault of
    // tests/support/fault_shim.cpp), and seconds after which SIGALRM ends it, for a run that
    // might wait for ever; 0 for none.
    std::vector<std::string> Environment{};
    unsigned TimeLimit = 0;
    // A file the program has as its standard input; without one, on POSIX the test's own, on
    // Windows NUL.
    std::filesystem::path Input{};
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
    std::intptr_t Pid = -1;  // its process ID
    // Windows: the handle of the process, to wait for it.
    std::intptr_t Process = 0;
    ConsoleCapture Output;
    ConsoleCapture Errors;
};

void StartProgram(const ProgramStart& start, StartedProgram& started);
// What a user's Ctrl+C does to a running program: SIGINT on POSIX, the console's Ctrl+C event
// on Windows (for a program started with NewConsole).
void Interrupt(const StartedProgram& started);
ProgramOutput FinishProgram(StartedProgram& started);
ProgramOutput RunProgram(const ProgramStart& start);

// The converter started as a shell starts it, from inside `directory`, with a file size limit
// of `file_size_limit` bytes.
RunOutput RunProgramIn(const std::filesystem::path& directory,
                       const std::vector<std::string>& arguments,
                       std::uint64_t file_size_limit = NoLimit);

// The same for kvl2mod, with standard error apart.
Kvl2ModOutput RunKvl2ModProgramIn(const std::filesystem::path& directory,
                                  const std::vector<std::string>& arguments,
                                  std::uint64_t file_size_limit = NoLimit);

// Whether the test runs as root (never on Windows), and lets "nobody" into `directory` and write
// there.
bool RunningAsRoot();
void OpenToEveryone(const std::filesystem::path& directory);
// The user and group IDs of "nobody" (POSIX).
std::uint32_t NobodyUser();
std::uint32_t NobodyGroup();
