// What the programs do where Windows differs: devices and pipes given as the source, names
// beyond the system's code page, CR LF line ends, the system's texts for failures, and Ctrl+C.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kvldump/dump_run.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "util/windows_api.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Said(std::string_view message) {
    return {"", std::string(VeldranBanner), std::string(message)};
}

// A pipe server that never writes: a reader of its pipe would wait for ever. Each client takes
// an instance of the pipe of its own, and Listen makes the next one.
struct SilentPipe {
    std::string Name;
    std::vector<HANDLE> Instances;

    explicit SilentPipe(std::string name) : Name(std::move(name)) {}
    SilentPipe(const SilentPipe&) = delete;
    SilentPipe& operator=(const SilentPipe&) = delete;
    ~SilentPipe() {
        for (const HANDLE instance : Instances) {
            CloseHandle(instance);
        }
    }

    bool Listen() {
        const HANDLE instance =
            CreateNamedPipeA(Name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                             PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
        if (instance == INVALID_HANDLE_VALUE) {
            return false;
        }
        Instances.push_back(instance);
        return true;
    }
};

// Every name here is refused at once, as "File not found." and exit code 2: none is a file on a
// disk, and none is read, so that the run never waits on a console, a serial port or a pipe.
// (The converter adds ".MOD" to a name without a "."; "NUL.MOD" is still NUL, and the pipe's
// name has its "." already.)
TEST(WindowsNames, ADeviceOrAPipeAsTheSourceIsNotFoundAtOnce) {
    SilentPipe pipe("\\\\.\\pipe\\veldran-test-" + std::to_string(GetCurrentProcessId()) + ".MOD");
    TempDir dir;
    for (const std::string& name : {std::string("NUL"), std::string("nul"), std::string("CON"),
                                    std::string("COM1"), pipe.Name}) {
        ASSERT_TRUE(pipe.Listen());
        const RunOutput run = RunIn(dir.Path, {name});
        EXPECT_EQ(run.Code, VeldranExit::FileNotFound) << name;
        EXPECT_EQ(run.Lines, Said("File not found.")) << name;

        ASSERT_TRUE(pipe.Listen());
        const ConsoleCapture out, errors;
        const std::vector<std::string_view> arguments = {name};
        EXPECT_EQ(RunKvlDump(arguments, out.Target(), errors.Target()), DumpExit::CannotOpen)
            << name;
        EXPECT_EQ(out.Text(), "") << name;
        // Opened and found to be no file on a disk, unless there is no console to open.
        if (name != "CON") {
            EXPECT_EQ(
                SplitLines(errors.Text()),
                std::vector<std::string>{"kvldump: cannot open " + name + ": not a regular file"});
        }
    }
    EXPECT_TRUE(FilesIn(dir.Path).empty());
}

// The program takes its arguments as UTF-16 and holds them as UTF-8: a name that the system's
// code page cannot spell still finds its file, gives the target its own name, and is shown in
// the report as it was typed (UTF-8 where the output is not a console).
TEST(WindowsNames, NamesBeyondTheCodePageComeAndGoAsTyped) {
    for (const std::string name : {"M\xC3\xBCsik", "\xE6\x9B\xB2", "\xF0\x9D\x84\x9E clef"}) {
        TempDir dir;
        WriteFile(dir.Path / PathFromUtf8(name + ".mod"), ModBuilder(4).Build());
        const ProgramOutput run =
            RunProgram({.Directory = dir.Path, .Arguments = {"-v", name + ".mod"}});
        EXPECT_EQ(run.Code, 0) << name << "\n" << run.Output;
        EXPECT_EQ(FilesIn(dir.Path), (std::vector<std::string>{name + ".KVL", name + ".mod"}));
        ASSERT_EQ(run.Lines.size(), 3u) << run.Output;
        EXPECT_TRUE(run.Lines[2].starts_with(name + ".mod -> " + name + ".KVL: 4 channels"))
            << run.Lines[2];

        const ProgramOutput dump = RunProgram({.Program = KvlDumpProgram,
                                               .Directory = dir.Path,
                                               .Arguments = {"--no-patterns", name + ".KVL"}});
        EXPECT_EQ(dump.Code, 0) << name << "\n" << dump.Errors;
    }
}

// Every line a program prints ends in CR LF, whether it runs in the test or on its own.
TEST(WindowsConsole, LinesEndInCrLf) {
    TempDir dir;
    const ProgramOutput version = RunProgram({.Directory = dir.Path, .Arguments = {"-V"}});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Output, std::string(VeldranBanner) + "\r\n");
    EXPECT_EQ(RunIn(dir.Path, {"MISSING"}).Console,
              "\r\n" + std::string(VeldranBanner) + "\r\nFile not found.\r\n");
}

// The system's text for a failure, as "Cannot write NAME: REASON" shows it: one line, without
// the CR LF or blanks that the message table ends it with; a number the system has no text for
// still says something.
TEST(WindowsErrors, TheSystemsTextIsOneLine) {
    for (const DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                              ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_NO_DATA}) {
        const std::string text = ErrorText(static_cast<SystemError>(error));
        EXPECT_FALSE(text.empty()) << error;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << error << ": " << text;
        EXPECT_NE(text.back(), ' ') << error;
    }
    EXPECT_EQ(ErrorText(0x7654321), "system error 124076833");
}

// Whether a directory holds a file whose name begins with `prefix`.
bool HoldsFileStartingWith(const fs::path& directory, const std::string& prefix) {
    for (const std::string& name : FilesIn(directory)) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// Ctrl+C while a temporary file is watched: it is removed, although it is open, and the program
// ends as Ctrl+C ends a program (STATUS_CONTROL_C_EXIT).
TEST(WindowsConsole, CtrlCRemovesTheWatchedTemporaryFile) {
    TempDir dir;
    StartedProgram started;
    StartProgram({.Program = Utf8Name(fs::absolute(WATCHED_TEMPORARY_PATH)),
                  .Directory = dir.Path,
                  .Arguments = {"SONG.KVL"},
                  .NewConsole = true},
                 started);
    // It says the name once the file holds something.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (started.Output.Text().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(HoldsFileStartingWith(dir.Path, ".veldran-")) << started.Output.Text();
    Interrupt(started);
    const ProgramOutput run = FinishProgram(started);
    EXPECT_EQ(static_cast<DWORD>(run.Code), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    EXPECT_TRUE(FilesIn(dir.Path).empty());
}

// The converter itself, interrupted the moment its temporary file appears, so that Ctrl+C often
// lands while it writes several megabytes: whenever Ctrl+C comes, no temporary file stays, and
// the target is the old file or the whole new one. How soon wine delivers Ctrl+C depends on the
// machine's load, so the test does not insist that a run is caught writing (a third of them are,
// on an idle machine); the test above catches the handler at work every time.
TEST(WindowsConsole, CtrlCDuringAConversionLeavesNoTemporaryFile) {
    TempDir dir;
    ModBuilder module;
    for (std::size_t i = 0; i < 31; ++i) {
        module.SetSample(i, "long", Bytes(131070, static_cast<std::uint8_t>(i)));
    }
    WriteFile(dir / "SONG.MOD", module.Build());
    const Bytes old = {'o', 'l', 'd'};
    const Bytes converted = [&] {
        TempDir elsewhere;
        WriteFile(elsewhere / "SONG.MOD", module.Build());
        RunIn(elsewhere.Path, {"SONG"});
        return ReadFile(elsewhere / "SONG.KVL").value_or(Bytes{});
    }();
    int caught_writing = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        WriteFile(dir / "SONG.KVL", old);
        StartedProgram started;
        StartProgram({.Directory = dir.Path, .Arguments = {"SONG"}, .NewConsole = true}, started);
        while (!HoldsFileStartingWith(dir.Path, ".veldran-") &&
               WaitForSingleObject(reinterpret_cast<HANDLE>(started.Process), 0) != WAIT_OBJECT_0) {
        }
        Interrupt(started);
        const ProgramOutput run = FinishProgram(started);
        const bool interrupted = static_cast<DWORD>(run.Code) == STATUS_CONTROL_C_EXIT;
        EXPECT_TRUE(interrupted || run.Code == 0) << run.Code;
        EXPECT_EQ(FilesIn(dir.Path), (std::vector<std::string>{"SONG.KVL", "SONG.MOD"}));
        const Bytes target = ReadFile(dir / "SONG.KVL").value_or(Bytes{});
        EXPECT_TRUE(target == old || target == converted) << target.size() << " bytes";
        caught_writing += interrupted && target == old ? 1 : 0;
    }
    RecordProperty("RunsCaughtWriting", caught_writing);
}

}  // namespace
