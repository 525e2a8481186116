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

// In cmd.exe a folder with a blank in its name is quoted, and where it ends in "\" the command
// line hands it over as `My Out"`, since `\"` stands for a quote there: it is the folder.
TEST_P(WindowsTarget, AQuotedFolderEndingInABackslashIsTheFolder) {
    TempDir dir;
    fs::create_directory(dir / "My Out");
    WriteFile(dir / Source("SONG"), converter.Source());
    WriteFile(dir / Source("OTHER"), converter.Source());
    const ConverterRun one = RunConverterProgram(
        converter,
        {.Directory = dir.Path, .Arguments = {Source("SONG")}, .TypedTail = "\"My Out\\\""});
    EXPECT_EQ(one.Code, 0) << one.Output;
    EXPECT_EQ(ReadFile(dir / "My Out" / Target("SONG")), ConvertedSource(converter));
    const ConverterRun several =
        RunConverterProgram(converter, {.Directory = dir.Path,
                                        .Arguments = {Source("SONG"), Source("OTHER")},
                                        .TypedTail = "\"My Out\\\""});
    EXPECT_EQ(several.Code, 0) << several.Output;
    EXPECT_EQ(ReadFile(dir / "My Out" / Target("OTHER")), ConvertedSource(converter));
}

// The long form of a name ("\\?\C:\..."), for the test's own files, whose names are longer than
// the usual form takes.
fs::path LongForm(const fs::path& path) {
    return fs::path(L"\\\\?\\" + fs::absolute(path).wstring());
}

// `path` and the folders on its way, under `root`, made through the long form. (The C++
// library's own walk up a long-form path never ends.)
void MakeLongFolders(const fs::path& root, const fs::path& path) {
    fs::path made = fs::absolute(root);
    for (const fs::path& part : fs::relative(path, root)) {
        made /= part;
        CreateDirectoryW(LongForm(made).c_str(), nullptr);
    }
}

// Everything under `folder`, and it, through the long form.
void RemoveLongTree(const fs::path& folder) {
    WIN32_FIND_DATAW found{};
    const std::wstring every = LongForm(folder).wstring() + L"\\*";
    const HANDLE search = FindFirstFileW(every.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveLongTree(folder / name);
            } else {
                DeleteFileW(LongForm(folder / name).c_str());
            }
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
    }
    RemoveDirectoryW(LongForm(folder).c_str());
}

// Names longer than the 260 characters Windows takes of the usual form without its setting for
// long paths: a source, a target, a folder of sources and a folder written into, named as a user
// types them.
TEST_P(WindowsTarget, NamesLongerThanMaxPathAreTaken) {
    TempDir dir;
    fs::path deep = fs::absolute(dir.Path);
    for (const char letter : {'a', 'b', 'c'}) {
        deep /= std::string(90, letter);
    }
    MakeLongFolders(dir.Path, deep / "in");
    MakeLongFolders(dir.Path, deep / "out");
    const fs::path source = deep / "in" / Source("SONG");
    ASSERT_GT(source.wstring().size(), static_cast<std::size_t>(MAX_PATH));
    WriteFile(LongForm(source), converter.Source());
    const Bytes converted = ConvertedSource(converter);
    const ConverterRun named =
        Run(dir.Path, {Utf8Name(source), Utf8Name(deep / "out" / Target("named"))});
    EXPECT_EQ(named.Code, 0) << named.Output;
    EXPECT_EQ(ReadFile(LongForm(deep / "out" / Target("named"))), converted);
    const ConverterRun folder = Run(dir.Path, {Utf8Name(deep / "in"), Utf8Name(deep / "out")});
    EXPECT_EQ(folder.Code, 0) << folder.Output;
    EXPECT_EQ(ReadFile(LongForm(deep / "out" / Target("SONG"))), converted);
    RemoveLongTree(dir.Path / std::string(90, 'a'));
}

// A name too long for the usual form goes to the system's calls in its long form, made whole
// first as Windows makes a name of the usual form whole: "/" is "\", "." and ".." are taken out,
// a relative name is the current folder's. A short name goes as it is. (Wine takes names of any
// length, so that only this shows the long form at work there.)
TEST(WindowsNames, ALongNameGoesToTheSystemInItsLongForm) {
    const auto wide = [](const std::string& name) { return PathFromUtf8(name).wstring(); };
    const std::string part(100, 'x');
    const std::string whole = "C:\\" + part + "\\" + part + "\\" + part + "\\song.mod";
    EXPECT_EQ(WidePath(whole), L"\\\\?\\" + wide(whole));
    EXPECT_EQ(WidePath("C:/" + part + "/./" + part + "/" + part + "/" + part + "/../song.mod"),
              L"\\\\?\\" + wide(whole));
    const std::string shared = "\\\\server\\share\\" + part + "\\" + part + "\\" + part;
    EXPECT_EQ(WidePath(shared), L"\\\\?\\UNC\\" + wide(shared.substr(2)));
    const std::string relative = part + "\\" + part + "\\" + part;
    EXPECT_EQ(WidePath(relative), L"\\\\?\\" + fs::absolute(wide(relative)).wstring());
    for (const std::string& as_it_is :
         {std::string("song.mod"), "C:\\" + part + "\\song.mod", "\\\\?\\" + whole}) {
        EXPECT_EQ(WidePath(as_it_is), wide(as_it_is)) << as_it_is;
    }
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

// /? and -? ask a Windows program for its help, as -h does.
TEST(WindowsNames, SlashQuestionMarkIsTheHelp) {
    TempDir dir;
    for (const std::string& program : {VeldranProgram, Kvl2ModProgram, KvlDumpProgram}) {
        const ProgramOutput help =
            RunProgram({.Program = program, .Directory = dir.Path, .Arguments = {"-h"}});
        for (const char* option : {"/?", "-?"}) {
            const ProgramOutput asked =
                RunProgram({.Program = program, .Directory = dir.Path, .Arguments = {option}});
            EXPECT_EQ(asked.Code, 0) << program << " " << option << "\n"
                                     << asked.Output << asked.Errors;
            EXPECT_EQ(asked.Output, help.Output) << program << " " << option;
            EXPECT_TRUE(asked.Errors.empty()) << program << " " << option;
        }
    }
}

// Where case does not count, it does not count for any letter: "ü*.mod" finds Über.mod, as the
// system's own commands do, and "CAFÉ*.MOD" café.mod; "?" stands for one letter, whatever its
// bytes in UTF-8.
TEST(WindowsNames, WildcardsIgnoreCaseForEveryLetter) {
    TempDir dir;
    for (const char* name : {"\xC3\x9C"
                             "ber.mod",
                             "\xC3\xBC"
                             "ber2.mod",
                             "caf\xC3\xA9.mod", "CAF\xC3\x89-2.MOD", "uber.mod", "other.mod"}) {
        WriteFile(dir.Path / PathFromUtf8(name), ModBuilder(4).Build());
    }
    const std::vector<std::pair<std::string, Lines>> cases = {
        {"\xC3\xBC*.mod",
         {"\xC3\x9C"
          "ber.KVL",
          "\xC3\xBC"
          "ber2.KVL"}},
        {"CAF\xC3\x89*.MOD", {"CAF\xC3\x89-2.KVL", "caf\xC3\xA9.KVL"}},
        {"caf?.mod", {"caf\xC3\xA9.KVL"}},
    };
    for (const auto& [pattern, written] : cases) {
        const ProgramOutput run = RunProgram({.Directory = dir.Path, .Arguments = {pattern}});
        EXPECT_EQ(run.Code, 0) << pattern << "\n" << run.Output;
        Lines converted;
        for (const std::string& name : FilesIn(dir.Path)) {
            if (name.ends_with(".KVL")) {
                converted.push_back(name);
                fs::remove(dir.Path / PathFromUtf8(name));
            }
        }
        EXPECT_EQ(converted, Sorted(written)) << pattern;
    }
}

// A wildcard passes over hidden and system files, as the system's copy does: "*.mod" is the
// modules one sees in the folder.
TEST(WindowsNames, WildcardsPassOverHiddenAndSystemFiles) {
    TempDir dir;
    const std::vector<std::pair<std::string, DWORD>> files = {
        {"seen.mod", 0},
        {"hidden.mod", FILE_ATTRIBUTE_HIDDEN},
        {"system.mod", FILE_ATTRIBUTE_SYSTEM}};
    for (const auto& [name, attribute] : files) {
        WriteFile(dir / name, ModBuilder(4).Build());
        if (attribute != 0) {
            const std::wstring path = (dir / name).wstring();
            SetFileAttributesW(path.c_str(), attribute);
            if ((GetFileAttributesW(path.c_str()) & attribute) == 0) {
                GTEST_SKIP() << "this file system keeps no hidden or system attribute";
            }
        }
    }
    const ProgramOutput run = RunProgram({.Directory = dir.Path, .Arguments = {"*.mod"}});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_TRUE(fs::exists(dir / "seen.KVL"));
    EXPECT_FALSE(fs::exists(dir / "hidden.KVL"));
    EXPECT_FALSE(fs::exists(dir / "system.KVL"));
}

// kvldump expands a wildcard too: every file it matches is listed in name order, each after a
// line with its name where there are several.
TEST(WindowsNames, KvldumpListsEveryFileAWildcardMatches) {
    TempDir dir;
    WriteFile(dir / "b.KVL", KvlBuilder().Build());
    WriteFile(dir / "a.KVL", KvlBuilder().Build());
    const ProgramOutput both =
        RunProgram({.Program = KvlDumpProgram, .Directory = dir.Path, .Arguments = {"*.kvl"}});
    EXPECT_EQ(both.Code, 0) << both.Errors;
    ASSERT_FALSE(both.Lines.empty());
    EXPECT_EQ(both.Lines[0], "a.KVL:");
    EXPECT_EQ(std::count(both.Lines.begin(), both.Lines.end(), "b.KVL:"), 1) << both.Output;
    EXPECT_EQ(std::count_if(both.Lines.begin(), both.Lines.end(),
                            [](const std::string& line) { return line.starts_with("Title:"); }),
              2);
    const ProgramOutput one =
        RunProgram({.Program = KvlDumpProgram, .Directory = dir.Path, .Arguments = {"a*"}});
    EXPECT_EQ(one.Code, 0) << one.Errors;
    ASSERT_FALSE(one.Lines.empty());
    EXPECT_TRUE(one.Lines[0].starts_with("Title:")) << one.Lines[0];
    const ProgramOutput none =
        RunProgram({.Program = KvlDumpProgram, .Directory = dir.Path, .Arguments = {"*.none"}});
    EXPECT_EQ(none.Code, 2);
    EXPECT_EQ(none.Errors, "kvldump: no file matches *.none\r\n");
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

// The version information that Explorer's Properties show in every .exe and in veldran.dll, and
// the manifest in every .exe.
TEST(WindowsPrograms, EachCarriesItsVersionAndAManifest) {
    const std::string library =
        Utf8Name(PathFromUtf8(VeldranProgram).parent_path() / "veldran.dll");
    for (const std::string& program : {VeldranProgram, Kvl2ModProgram, KvlDumpProgram, library}) {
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
                    value(L"FileDescription").ends_with("lister") ||
                    value(L"FileDescription").ends_with("library"))
            << program;
        EXPECT_EQ(value(L"OriginalFilename"), Utf8Name(PathFromUtf8(program).filename()));
        if (program == library) {
            continue;
        }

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
