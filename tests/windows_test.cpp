// SPDX-License-Identifier: MIT
// What the programs do where Windows differs: devices and pipes given as the source or the target,
// names beyond the system's code page, names as Windows takes them apart (wildcards, dots at the
// end, "/?"), targets that are read-only or held open, CR LF line ends, the system's texts for
// failures, Ctrl+C, a program started from Explorer or a launcher, and what the .exe files carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/windows_api.h"
#include "kvldump/dump_run.h"
#include "tests/support/converters.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "tests/support/write_faults.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
const Bytes OldTarget = {'o', 'l', 'd'};

// Names in the order FilesIn gives them.
Lines Sorted(Lines names) {
    std::sort(names.begin(), names.end());
    return names;
}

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
        EXPECT_EQ(run.Code, ConverterExit::CannotOpen) << name;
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

class WindowsTarget : public testing::TestWithParam<Converter> {
  protected:
    const Converter& converter = GetParam();
    std::string Source(const std::string& base) const { return SourceName(converter, base); }
    std::string Target(const std::string& base) const { return TargetName(converter, base); }

    ConverterRun Run(const fs::path& directory, const Lines& arguments) const {
        return RunConverterProgram(converter, {.Directory = directory, .Arguments = arguments});
    }
};

INSTANTIATE_TEST_SUITE_P(BothConverters, WindowsTarget, testing::ValuesIn(Converters),
                         ConverterName);

// A file is read-only by its attribute, which the writer honours itself: under an
// administrator's rights the system would let a rename replace it.
void SetReadOnly(const fs::path& path, bool read_only) {
    constexpr fs::perms Write =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(path, Write, read_only ? fs::perm_options::remove : fs::perm_options::add);
}

// A read-only target is refused, in the place of an old target and of the source itself, and
// every file stays as it was.
TEST_P(WindowsTarget, AReadOnlyTargetIsRefusedAndEveryFileStaysAsItWas) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    WriteFile(dir / Target("SONG"), OldTarget);
    const auto before = Contents(dir.Path);
    for (const std::string& target : {Target("SONG"), Source("SONG")}) {
        SetReadOnly(dir / target, true);
        const ConverterRun run = Run(dir.Path, {Source("SONG"), target});
        SetReadOnly(dir / target, false);
        EXPECT_EQ(run.Code, 5) << target;
        EXPECT_EQ(run.Complaints,
                  Lines{CannotWriteLine(converter, target, ErrorText(ERROR_ACCESS_DENIED))});
        EXPECT_EQ(Contents(dir.Path), before) << target;
    }
}

// A player or a tracker that holds the target open, as the C runtime opens a file (others may
// read and write it, not delete it): the program cannot put its new file in the target's place,
// says why, and leaves nothing behind.
TEST_P(WindowsTarget, ATargetOpenInAnotherProgramIsRefusedAndEveryFileStaysAsItWas) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    WriteFile(dir / Target("SONG"), OldTarget);
    const auto before = Contents(dir.Path);
    ConverterRun run;
    {
        std::ifstream holder(dir / Target("SONG"), std::ios::binary);
        ASSERT_TRUE(holder.is_open());
        run = Run(dir.Path, {"SONG", Target("SONG")});
    }
    EXPECT_EQ(run.Code, 5) << run.Output;
    // Windows calls it a sharing violation or denies the access, by version.
    const Lines denied = {
        CannotWriteLine(converter, Target("SONG"), ErrorText(ERROR_ACCESS_DENIED))};
    const Lines shared = {
        CannotWriteLine(converter, Target("SONG"), ErrorText(ERROR_SHARING_VIOLATION))};
    EXPECT_TRUE(run.Complaints == denied || run.Complaints == shared)
        << (run.Complaints.empty() ? "" : run.Complaints[0]);
    EXPECT_EQ(Contents(dir.Path), before);
}

// NUL, as typed or in another case, is a device: the target goes into it and no file appears.
// A console or a port is never written: CON, PRN, AUX, COM1 to COM9 and LPT1 to LPT9 stand for
// one in every folder, in any case and with any extension.
TEST_P(WindowsTarget, NulIsWrittenIntoAndAConsoleOrAPortIsRefused) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    for (const char* name : {"NUL", "nul"}) {
        const ConverterRun run = Run(dir.Path, {"SONG", name});
        EXPECT_EQ(run.Code, 0) << name << "\n" << run.Output;
        EXPECT_TRUE(run.Complaints.empty()) << name;
    }
    for (const char* name :
         {"CON", "con", "COM1.mod", "com9", "PRN", "aux.txt", "LPT3.KVL", "conout$", "sub\\CON"}) {
        const ConverterRun run = Run(dir.Path, {"SONG", name});
        EXPECT_EQ(run.Code, 5) << name;
        EXPECT_EQ(run.Complaints,
                  Lines{CannotWriteLine(converter, name, "a module is not written to a terminal")});
    }
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

// Windows drops the dots and spaces at the end of a name when it opens it: "song.mod." is
// song.mod, and a TARGET "out." is "out", which takes the target extension.
TEST_P(WindowsTarget, DotsAndSpacesAtTheEndOfANameAreDroppedAsWindowsDropsThem) {
    TempDir dir;
    WriteFile(dir / Source("song"), converter.Source());
    const Bytes converted = ConvertedSource(converter);
    const ConverterRun dotted = Run(dir.Path, {Source("song") + "."});
    EXPECT_EQ(dotted.Code, 0) << dotted.Output;
    EXPECT_EQ(ReadFile(dir / Target("song")), converted);
    const ConverterRun target = Run(dir.Path, {Source("song"), "out. ."});
    EXPECT_EQ(target.Code, 0) << target.Output;
    EXPECT_EQ(ReadFile(dir / Target("out")), converted);
    EXPECT_EQ(FilesIn(dir.Path), Sorted({Target("out"), Target("song"), Source("song")}));
}

// A drive alone as TARGET is that drive's current folder, as everywhere on Windows.
TEST_P(WindowsTarget, ADriveAloneAsTargetIsItsCurrentFolder) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const std::string drive = Utf8Name(dir.Path).substr(0, 2);
    ASSERT_EQ(drive[1], ':');
    const ConverterRun run = Run(dir.Path, {"SONG", drive});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadFile(dir / Target("SONG")), ConvertedSource(converter));
}

// cmd.exe hands a wildcard over as it was typed: the program finds the files itself, in name
// order, each converted as if named alone, into the folder given; the highest exit status is the
// run's, and each message follows its file's name.
TEST_P(WindowsTarget, AWildcardSourceConvertsEveryMatchingFile) {
    TempDir dir;
    fs::create_directory(dir / "out");
    fs::create_directory(dir / Source("folder"));  // a folder that matches is no file
    for (const char* name : {"b", "a", "C"}) {
        WriteFile(dir / Source(name), converter.Source());
    }
    WriteFile(dir / Source("bad"), {'n', 'o'});
    WriteFile(dir / "other.txt", converter.Source());
    const std::string every = Source("*");
    const ConverterRun run = Run(dir.Path, {every, "out\\"});
    EXPECT_EQ(run.Code, 3) << run.Output;
    EXPECT_EQ(FilesIn(dir / "out"), Sorted({Target("a"), Target("b"), Target("C")}));
    for (const char* name : {"a", "b", "C"}) {
        EXPECT_EQ(ReadFile(dir / "out" / Target(name)), ConvertedSource(converter)) << name;
    }
    if (converter.Name == Veldran.Name) {
        EXPECT_EQ(run.Complaints, Lines{"bad.MOD: Unknown module type"});
        EXPECT_EQ(std::count(run.Output.begin(), run.Output.end(), '\n'), 3) << "one banner";
    } else {
        EXPECT_EQ(run.Complaints,
                  Lines{"kvl2mod: bad.KVL is not a sound KVL module: the signature is not \"KV\""});
    }
    // Without a folder the targets go beside their sources; a name without a "." takes the
    // source extension first, as a single name does.
    WriteFile(dir / Source("bad"), converter.Source());
    const ConverterRun beside = Run(dir.Path, {"?"});
    EXPECT_EQ(beside.Code, 0) << beside.Output;
    EXPECT_EQ(FilesIn(dir.Path), Sorted({Target("a"), Source("a"), Target("b"), Source("b"),
                                         Source("bad"), Target("C"), Source("C"), "other.txt"}));
    // Nothing that matches: as a name that is not there.
    const ConverterRun none = Run(dir.Path, {"*.none"});
    EXPECT_EQ(none.Code, 2);
    EXPECT_EQ(none.Complaints,
              Lines{converter.Name == Veldran.Name ? "File not found."
                                                   : "kvl2mod: no file matches *.none"});
    // A target that is not a folder would take each conversion in turn.
    const ConverterRun one_file = Run(dir.Path, {"*", Target("one")});
    EXPECT_EQ(one_file.Code, 1);
    EXPECT_FALSE(fs::exists(dir / Target("one")));
}

// /? asks a Windows program for its help, as -h does.
TEST(WindowsNames, SlashQuestionMarkIsTheHelp) {
    TempDir dir;
    for (const std::string& program : {VeldranProgram, Kvl2ModProgram, KvlDumpProgram}) {
        const ProgramOutput asked =
            RunProgram({.Program = program, .Directory = dir.Path, .Arguments = {"/?"}});
        const ProgramOutput help =
            RunProgram({.Program = program, .Directory = dir.Path, .Arguments = {"-h"}});
        EXPECT_EQ(asked.Code, 0) << program << "\n" << asked.Output << asked.Errors;
        EXPECT_EQ(asked.Output, help.Output) << program;
        EXPECT_TRUE(asked.Errors.empty()) << program;
    }
}

// A source that is there but cannot be opened, because another program holds it without
// sharing it, is not "File not found.": the run says why.
TEST(WindowsNames, ASourceHeldByAnotherProgramIsNotNotFound) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
    const HANDLE holder = CreateFileW((dir / "SONG.MOD").wstring().c_str(), GENERIC_READ, 0,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const ProgramOutput run = RunProgram({.Directory = dir.Path, .Arguments = {"SONG"}});
    CloseHandle(holder);
    EXPECT_EQ(run.Code, 2);
    EXPECT_EQ(run.Lines, Said("Cannot read SONG.MOD: " + ErrorText(ERROR_SHARING_VIOLATION)));
    EXPECT_EQ(FilesIn(dir.Path), Lines{"SONG.MOD"});
}

// A program started without a console and without any standard handle, as a launcher or a
// shortcut's "run minimised" may start it, has nowhere to write: the conversion is its result.
TEST(WindowsConsole, AProgramWithNowhereToWriteEndsWithTheRunsOwnStatus) {
    TempDir dir;
    WriteFile(dir / "SONG.MOD", ModBuilder(4).Build());
    const ProgramOutput run =
        RunProgram({.Directory = dir.Path, .Arguments = {"-v", "SONG"}, .Detached = true});
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(fs::exists(dir / "SONG.KVL"));
    const ProgramOutput missing =
        RunProgram({.Directory = dir.Path, .Arguments = {"MISSING"}, .Detached = true});
    EXPECT_EQ(missing.Code, 2);
}

// The version information that Explorer's Properties show, and the manifest, in every .exe.
TEST(WindowsPrograms, EachCarriesItsVersionAndAManifest) {
    for (const std::string& program : {VeldranProgram, Kvl2ModProgram, KvlDumpProgram}) {
        const std::wstring path = PathFromUtf8(program).wstring();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << program;
        std::vector<std::uint8_t> information(size);
        ASSERT_NE(GetFileVersionInfoW(path.c_str(), 0, size, information.data()), 0);
        const auto value = [&](const wchar_t* name) {
            wchar_t* text = nullptr;
            UINT length = 0;
            const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
            if (VerQueryValueW(information.data(), key.c_str(), reinterpret_cast<void**>(&text),
                               &length) == 0 ||
                text == nullptr) {
                return std::string();
            }
            return Utf8Name(fs::path(std::wstring(text)));
        };
        EXPECT_EQ(value(L"ProductName"), "VELDRAN") << program;
        EXPECT_EQ(value(L"FileVersion"), VELDRAN_PROGRAMS_VERSION) << program;
        EXPECT_EQ(value(L"ProductVersion"), VELDRAN_PROGRAMS_VERSION) << program;
        EXPECT_TRUE(value(L"FileDescription").ends_with("converter") ||
                    value(L"FileDescription").ends_with("lister"))
            << program;
        EXPECT_EQ(value(L"OriginalFilename"), Utf8Name(PathFromUtf8(program).filename()));

        const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << program;
        const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(found, nullptr) << program << ": no manifest";
        const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
        const std::string manifest(bytes, SizeofResource(module, found));
        FreeLibrary(module);
        EXPECT_NE(manifest.find("<longPathAware"), std::string::npos) << program;
        // Windows 10 and 11.
        EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos)
            << program;
    }
}

}  // namespace
