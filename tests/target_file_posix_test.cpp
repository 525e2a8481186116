// SPDX-License-Identifier: MIT
// What the two converters do with their targets where POSIX has something Windows has not: file
// size limits and full file systems, devices, FIFOs, terminals and the standard streams by name,
// users, owners, modes and ACLs, symbolic links planted by another user, signals in the middle of
// a write, and races against another user who keeps changing what a name stands for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/target_file.h"
#include "kvl/kvl_writer.h"
#include "tests/support/converters.h"
#include "tests/support/host_facts.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "tests/support/test_song.h"
#include "tests/support/write_faults.h"
#include "util/byte_order.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
const Bytes OldTarget = {'o', 'l', 'd'};

Lines Sorted(Lines names) {
    std::sort(names.begin(), names.end());
    return names;
}

struct Ownership {
    uid_t Owner;
    gid_t Group;
    mode_t Mode;  // all twelve mode bits

    friend bool operator==(const Ownership&, const Ownership&) = default;
};

Ownership OwnershipOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

std::ostream& operator<<(std::ostream& out, const Ownership& o) {
    return out << o.Owner << ":" << o.Group << " mode " << std::oct << o.Mode << std::dec;
}

// Everything waiting in the read end of a FIFO, a pipe or a socket, without waiting for more.
Bytes Drain(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    Bytes bytes;
    std::uint8_t buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// The program's umask for the length of the object, the test's own again after.
struct Umask {
    mode_t Previous;
    explicit Umask(mode_t mask) : Previous(::umask(mask)) {}
    ~Umask() { ::umask(Previous); }
};

// A program the test runs as "nobody" in a child of its own, and how it ended: 0 when `body`
// returned true.
int AsNobody(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        const bool ok = ::setgid(NobodyGroup()) == 0 && ::setuid(NobodyUser()) == 0 && body();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : SignalBase + WTERMSIG(status);
}

class PosixTargetFile : public testing::TestWithParam<Converter> {
  protected:
    const Converter& converter = GetParam();
    std::string Source(const std::string& base) const { return SourceName(converter, base); }
    std::string Target(const std::string& base) const { return TargetName(converter, base); }

    ConverterRun Run(const fs::path& directory, const Lines& arguments,
                     ProgramStart start = {}) const {
        start.Directory = directory;
        start.Arguments = arguments;
        return RunConverterProgram(converter, start);
    }
};

INSTANTIATE_TEST_SUITE_P(BothConverters, PosixTargetFile, testing::ValuesIn(Converters),
                         ConverterName);

// Converts in `dir`, where `run` makes every write fail with `reason`: once into an existing
// target and once into the source itself. Both runs are refused, every file is left
// byte-identical and no temporary file is left beside them.
void ExpectFailedWritesLeaveEveryFile(const Converter& converter, const fs::path& dir,
                                      const std::string& reason,
                                      const std::function<ConverterRun(Lines)>& run) {
    const std::string source = SourceName(converter, "SONG");
    WriteFile(dir / source, converter.Source());
    WriteFile(dir / TargetName(converter, "SONG"), OldTarget);
    const auto before = Contents(dir);
    for (const Lines& arguments :
         {Lines{"SONG", TargetName(converter, "SONG")}, Lines{source, source}}) {
        const ConverterRun failed = run(arguments);
        EXPECT_EQ(failed.Code, 5) << arguments[1];
        EXPECT_EQ(failed.Complaints, Lines{CannotWriteLine(converter, arguments[1], reason)});
        EXPECT_EQ(Contents(dir), before) << arguments[1];
    }
}

TEST_P(PosixTargetFile, AFailedWriteLeavesEveryFileByteIdenticalAndNoTemporaryFile) {
    TempDir dir;
    ExpectFailedWritesLeaveEveryFile(converter, dir.Path, "File too large", [&](Lines arguments) {
        FileSizeLimit limit(5000);
        return RunConverterIn(converter, dir.Path, arguments);
    });
}

// The program as a user's shell starts it handles SIGXFSZ by default, which would end it in the
// middle of the write.
TEST_P(PosixTargetFile, TheProgramUnderAFileSizeLimitReportsItAndLeavesEveryFile) {
    TempDir dir;
    ExpectFailedWritesLeaveEveryFile(converter, dir.Path, "File too large", [&](Lines arguments) {
        return Run(dir.Path, arguments, {.FileSizeLimit = 5000});
    });
}

TEST_P(PosixTargetFile, AFullFileSystemLeavesEveryFileByteIdenticalAndNoTemporaryFile) {
    TempDir dir;
    fs::create_directory(dir / "disk");
    SmallFileSystem disk(dir / "disk", converter.FullDiskPages * 4096);
    if (!disk.Refusal.empty()) {
        GTEST_SKIP() << "a full file system needs a small tmpfs of the test's own, and "
                     << disk.Refusal;
    }
    ExpectFailedWritesLeaveEveryFile(
        converter, disk.Where, "No space left on device",
        [&](Lines arguments) { return RunConverterIn(converter, disk.Where, arguments); });
}

// The writer's lowest layer reports a device with no room as such.
TEST(WriteAll, AFullDeviceIsNoSpaceLeft) {
    OpenFile full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full.IsOpen()) << "/dev/full: " << std::strerror(errno);
    const Bytes bytes(10000, 0x55);
    const ByteView piece(bytes);
    EXPECT_EQ(WriteAll(full.Handle, std::span(&piece, 1)), ENOSPC);
}

// An existing FIFO gets the same bytes a file would, and stays a FIFO. A symbolic link is a name
// of its own, whatever it points to: one to a device, to a folder or to a FIFO is replaced by the
// new file, and what it pointed to is left as it was.
TEST_P(PosixTargetFile, AFifoIsWrittenIntoAndALinkIsReplacedWhateverItPointsTo) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const Bytes converted = ConvertedSource(converter);
    // The target is smaller than a pipe's buffer, so the read end opened beforehand can be
    // drained after the run.
    ASSERT_EQ(::mkfifo((dir / Target("pipe")).c_str(), 0600), 0);
    const int pipe = ::open((dir / Target("pipe")).c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    const ConverterRun piped = RunConverterIn(converter, dir.Path, {"SONG", "pipe"});
    EXPECT_EQ(piped.Code, 0) << piped.Output;
    EXPECT_EQ(Drain(pipe), converted);
    EXPECT_TRUE(fs::is_fifo(dir / Target("pipe")));

    fs::create_directory(dir / "folder");
    const std::string fifo = Target("pipe");
    for (const auto& [link, points_to] :
         {std::pair{"null", "/dev/null"}, std::pair{"full", "/dev/full"},
          std::pair{"tofolder", "folder"}, std::pair{"fifo", fifo.c_str()}}) {
        fs::create_symlink(points_to, dir / Target(link));
        const ConverterRun run = RunConverterIn(converter, dir.Path, {"SONG", link});
        EXPECT_EQ(run.Code, 0) << link << "\n" << run.Output;
        EXPECT_FALSE(fs::is_symlink(dir / Target(link))) << link;
        EXPECT_EQ(ReadFile(dir / Target(link)), converted) << link;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_fifo(dir / Target("pipe")));
    EXPECT_TRUE(Drain(pipe).empty());
    ::close(pipe);
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// A FIFO whose reader stops early: the write fails with a broken pipe, which the run reports,
// instead of the signal ending it without a word.
TEST_P(PosixTargetFile, AFifoWhoseReaderStopsEarlyIsABrokenPipe) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.LargeSource());  // more than a pipe holds
    ASSERT_EQ(::mkfifo((dir / Target("pipe")).c_str(), 0600), 0);
    // The reader is there before the program, takes a little once it writes, and goes.
    const int reader = ::open((dir / Target("pipe")).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    StartedProgram started;
    StartProgram({.Program = converter.Program(),
                  .Directory = dir.Path,
                  .Arguments = {"SONG", Target("pipe")}},
                 started);
    pollfd ready = {.fd = reader, .events = POLLIN, .revents = 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    std::uint8_t some[100];
    EXPECT_EQ(::read(reader, some, sizeof some), static_cast<ssize_t>(sizeof some));
    ::close(reader);
    const ProgramOutput run = FinishProgram(started);
    EXPECT_EQ(run.Code, 5);
    const std::string complaint =
        converter.Name == Veldran.Name ? (run.Lines.empty() ? "" : run.Lines.back()) : run.Errors;
    EXPECT_TRUE(complaint.starts_with(CannotWriteLine(converter, Target("pipe"), "Broken pipe")))
        << complaint;
    EXPECT_TRUE(fs::is_fifo(dir / Target("pipe")));
}

// The names as a user types them. "/dev/null" has no ".", but an existing device takes no
// extension: nothing named /dev/null.KVL may appear, and a full device is reported, not taken
// for success. The names of the process's own streams stand for those streams, whatever is
// open there: the file the output goes to, a socket, each holding the module alone, every word
// of the run gone to standard error; and a standard output that is closed is a write that fails,
// with nothing created.
TEST_P(PosixTargetFile, TypedDeviceAndStreamNamesAreWrittenIntoAsTyped) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const Bytes converted = ConvertedSource(converter);
    const std::string said =
        converter.Name == Veldran.Name ? "\n" + std::string(VeldranBanner) + "\n" : "";
    // A converter at fault would leave a regular file in /dev: checked, then taken away again.
    const auto expect_no_file = [&](const std::string& name) {
        const std::string derived = name + std::string(converter.TargetExtension);
        EXPECT_FALSE(fs::exists(fs::symlink_status(derived))) << derived;
        if (fs::is_regular_file(fs::symlink_status(derived))) {
            fs::remove(derived);
        }
    };

    EXPECT_EQ(Run(dir.Path, {"SONG", "/dev/null"}).Code, 0);
    const ConverterRun full = Run(dir.Path, {"SONG", "/dev/full"});
    EXPECT_EQ(full.Code, 5);
    EXPECT_EQ(full.Complaints,
              Lines{CannotWriteLine(converter, "/dev/full", "No space left on device")});

    // The output goes to a file, by each of the names it has: the module alone is there.
    for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "-"}) {
        const ProgramOutput into_file = RunProgram({.Program = converter.Program(),
                                                    .Directory = dir.Path,
                                                    .Arguments = {"-v", "SONG", name}});
        EXPECT_EQ(into_file.Code, 0) << name;
        EXPECT_EQ(into_file.Output, std::string(converted.begin(), converted.end())) << name;
        EXPECT_TRUE(into_file.Errors.starts_with(said)) << name << ": " << into_file.Errors;
        EXPECT_NE(into_file.Errors.find(" -> " + name + ": "), std::string::npos)
            << name << ": the report goes to standard error too\n"
            << into_file.Errors;
    }

    // The output is a socket, which cannot be opened again by its name.
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const ConverterRun socket =
        Run(dir.Path, {"SONG", "/dev/stdout"}, {.Output = OutputTo::Given, .GivenOutput = ends[1]});
    ::close(ends[1]);
    EXPECT_EQ(socket.Code, 0) << socket.Output;
    const Bytes through_socket = Drain(ends[0]);
    ::close(ends[0]);
    EXPECT_EQ(through_socket, converted);

    // No standard output at all: nothing to write into, and nothing made in its place.
    const ProgramOutput closed = RunProgram({.Program = converter.Program(),
                                             .Directory = dir.Path,
                                             .Arguments = {"SONG", "/dev/stdout"},
                                             .Output = OutputTo::Closed});
    EXPECT_EQ(closed.Code, 5);
    EXPECT_EQ(closed.Errors,
              said + CannotWriteLine(converter, "/dev/stdout", "Bad file descriptor") + "\n");
    for (const std::string name : {"/dev/null", "/dev/full", "/dev/stdout"}) {
        expect_no_file(name);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

// A terminal is refused as gzip refuses to write compressed data to one: named by its device,
// as /dev/tty where it is the controlling one, or as /dev/stdout or "-" where the output goes to
// it (and then the run's words go to standard error). Nothing reaches it but what the program
// says.
TEST_P(PosixTargetFile, ATerminalIsNeverWrittenInto) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string terminal = ::ttyname(slave);
    const std::string refused = "a module is not written to a terminal";
    const auto expect_refused = [&](const std::string& name, ProgramStart start) {
        start.Program = converter.Program();
        start.Directory = dir.Path;
        start.Arguments = {"SONG", name};
        const ProgramOutput run = RunProgram(start);
        EXPECT_EQ(run.Code, 5) << name << "\n" << run.Output;
        // Where the output is the terminal, the complaint is on standard error.
        const Lines said =
            SplitLines(start.Output == OutputTo::Given ? run.Errors : run.Output + run.Errors);
        EXPECT_EQ(said.empty() ? "" : said.back(), CannotWriteLine(converter, name, refused))
            << name;
        // What the terminal shows: at most the program's words, never the module.
        const Bytes shown = Drain(master);
        EXPECT_LT(shown.size(), 200u) << name;
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 0), 0) << name;
    };
    expect_refused(terminal, {});
    expect_refused("/dev/tty", {.ControllingTerminal = terminal});
    for (const std::string name : {"/dev/stdout", "-"}) {
        expect_refused(name, {.Output = OutputTo::Given, .GivenOutput = slave});
    }
    ::close(slave);
    ::close(master);
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

// As root, where "nobody" has planted a link to a file of a third user's (uid 1234, mode 0666):
// the new file is root's own, with the mode any new file of root's gets, as if no name had stood
// there; the file the link pointed to keeps its bytes, owner and mode.
TEST_P(PosixTargetFile, ALinkPlantedByAnotherUserGivesNothingOfWhatItPointsTo) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the link is another user's, which takes root to set up";
    }
    constexpr uid_t ThirdUser = 1234;
    TempDir dir;
    OpenToEveryone(dir.Path);
    WriteFile(dir / Source("SONG"), converter.Source());
    WriteFile(dir / "theirs", OldTarget);
    ASSERT_EQ(::chown((dir / "theirs").c_str(), ThirdUser, ThirdUser), 0);
    ASSERT_EQ(::chmod((dir / "theirs").c_str(), 0666), 0);
    fs::create_symlink("theirs", dir / Target("planted"));
    ASSERT_EQ(::lchown((dir / Target("planted")).c_str(), NobodyUser(), NobodyGroup()), 0);
    const Umask umask(022);
    const ConverterRun run = Run(dir.Path, {"SONG", "planted"});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadFile(dir / Target("planted")), ConvertedSource(converter));
    EXPECT_EQ(OwnershipOf(dir / Target("planted")), (Ownership{0, 0, 0644}));
    EXPECT_EQ(ReadFile(dir / "theirs"), OldTarget);
    EXPECT_EQ(OwnershipOf(dir / "theirs"), (Ownership{ThirdUser, ThirdUser, 0666}));
}

// Run as "nobody": a file the user cannot write is not replaced, even where the folder would let
// the user rename over it, and a file the user may write is. A link is the link's: one of the
// user's own that points at root's file is replaced like a dangling one, and the file it pointed
// to is never touched; so is a link to the file that standard output goes to.
TEST_P(PosixTargetFile, AsAnotherUserFilesNeedWriteAccessAndLinksTheFolders) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the test runs the program as another user, which needs root";
    }
    TempDir dir;
    OpenToEveryone(dir.Path);
    WriteFile(dir / Source("SONG"), converter.Source());
    const Bytes converted = ConvertedSource(converter);
    struct Case {
        const char* Name;
        uid_t Owner;
        mode_t Mode;
        bool Refused;
    };
    const Case files[] = {
        {"THEIRS", 0, 0644, true},  // root's, in a folder anyone may write
        {"MINE_READONLY", NobodyUser(), 0444, true},
        {"MINE", NobodyUser(), 0644, false},
    };
    for (const Case& c : files) {
        const fs::path target = dir / Target(c.Name);
        WriteFile(target, OldTarget);
        ASSERT_EQ(::chown(target.c_str(), c.Owner, NobodyGroup()), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.Mode), 0);
        const ConverterRun run = Run(dir.Path, {"SONG", c.Name}, {.AsNobody = true});
        if (c.Refused) {
            EXPECT_EQ(run.Code, 5) << c.Name;
            EXPECT_EQ(run.Complaints,
                      Lines{CannotWriteLine(converter, Target(c.Name), "Permission denied")});
            EXPECT_EQ(ReadFile(target), OldTarget) << c.Name;
            EXPECT_EQ(OwnershipOf(target), (Ownership{c.Owner, NobodyGroup(), c.Mode})) << c.Name;
        } else {
            EXPECT_EQ(run.Code, 0) << c.Name << "\n" << run.Output;
            EXPECT_EQ(ReadFile(target), converted) << c.Name;
        }
    }

    WriteFile(dir / "roots", OldTarget);
    ASSERT_EQ(::chmod((dir / "roots").c_str(), 0644), 0);
    WriteFile(dir / "output", {});
    ASSERT_EQ(::chown((dir / "output").c_str(), NobodyUser(), NobodyGroup()), 0);
    const int output = ::open((dir / "output").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(output, 0);
    for (const auto& [link, points_to] :
         {std::pair{"LINKED", "roots"}, std::pair{"DANGLING", "nowhere"},
          std::pair{"TO_OUTPUT", "output"}}) {
        fs::create_symlink(points_to, dir / Target(link));
        ASSERT_EQ(::lchown((dir / Target(link)).c_str(), NobodyUser(), NobodyGroup()), 0);
        const ConverterRun run =
            Run(dir.Path, {"SONG", link},
                {.Output = OutputTo::Given, .AsNobody = true, .GivenOutput = output});
        EXPECT_EQ(run.Code, 0) << link;
        EXPECT_FALSE(fs::is_symlink(dir / Target(link))) << link;
        EXPECT_EQ(ReadFile(dir / Target(link)), converted) << link;
        EXPECT_EQ(OwnershipOf(dir / Target(link)).Owner, NobodyUser()) << link;
    }
    ::close(output);
    EXPECT_EQ(ReadFile(dir / "roots"), OldTarget);
    EXPECT_EQ(OwnershipOf(dir / "roots"), (Ownership{0, 0, 0644}));
    const std::string said =
        converter.Name == Veldran.Name ? "\n" + std::string(VeldranBanner) + "\n" : "";
    const Bytes printed = ReadFile(dir / "output").value_or(Bytes{});
    EXPECT_EQ(std::string(printed.begin(), printed.end()), said + said + said);
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// A member of a file's group who replaces it keeps it the group's, as cp -p does: the owner can
// only be the user's own, the group needs no privilege to give.
TEST_P(PosixTargetFile, AReplacedFileKeepsItsGroupWhereTheOwnerCannotBeKept) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the test runs the program as another user, which needs root";
    }
    constexpr gid_t Users = 100;
    TempDir dir;
    OpenToEveryone(dir.Path);
    WriteFile(dir / Source("SONG"), converter.Source());
    WriteFile(dir / Target("shared"), OldTarget);
    ASSERT_EQ(::chown((dir / Target("shared")).c_str(), 0, Users), 0);
    ASSERT_EQ(::chmod((dir / Target("shared")).c_str(), 0664), 0);
    const ConverterRun run =
        Run(dir.Path, {"SONG", "shared"}, {.AsNobody = true, .NobodyGroups = {Users}});
    EXPECT_EQ(run.Code, 0) << run.Output;
    EXPECT_EQ(ReadFile(dir / Target("shared")), ConvertedSource(converter));
    EXPECT_EQ(OwnershipOf(dir / Target("shared")), (Ownership{NobodyUser(), Users, 0664}));
}

// As root, the new file gets the old one's owner and group and its permission bits, but never a
// set-user-ID, set-group-ID or sticky bit: a set-user-ID program replaced by module data must not
// stay one. Root may write any file, so a read-only one is replaced, and stays read-only.
TEST_P(PosixTargetFile, AReplacedFileKeepsItsOwnerGroupAndPermissionsButNoSpecialBits) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "giving a file to another owner needs root";
    }
    struct Case {
        uid_t Owner;
        gid_t Group;
        mode_t Mode;
        mode_t Expected;
    };
    const Case cases[] = {
        {NobodyUser(), NobodyGroup(), 0640, 0640}, {0, 0, 04755, 0755},
        {0, NobodyGroup(), 02775, 0775},           {NobodyUser(), 0, 01644, 0644},
        {NobodyUser(), NobodyGroup(), 0444, 0444},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / Source("SONG"), converter.Source());
        WriteFile(dir / Target("SONG"), OldTarget);
        ASSERT_EQ(::chown((dir / Target("SONG")).c_str(), c.Owner, c.Group), 0);
        ASSERT_EQ(::chmod((dir / Target("SONG")).c_str(), c.Mode), 0);
        EXPECT_EQ(Run(dir.Path, {"SONG", Target("SONG")}).Code, 0);
        EXPECT_EQ(ReadFile(dir / Target("SONG")), ConvertedSource(converter));
        EXPECT_EQ(OwnershipOf(dir / Target("SONG")), (Ownership{c.Owner, c.Group, c.Expected}))
            << "from " << Ownership{c.Owner, c.Group, c.Mode};
    }
}

TEST_P(PosixTargetFile, ANewTargetGetsTheUsualModeAndAnExistingOneKeepsItsOwn) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const Umask umask(027);
    ASSERT_EQ(Run(dir.Path, {"SONG", "NEW"}).Code, 0);
    ::chmod((dir / Source("SONG")).c_str(), 0604);
    ASSERT_EQ(Run(dir.Path, {Source("SONG"), Source("SONG")}).Code, 0);
    EXPECT_EQ(fs::status(dir / Target("NEW")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(dir / Source("SONG")).permissions(), fs::perms(0604));
}

// The output of a command, or nothing when it cannot be run.
std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    return ::pclose(pipe) == 0 ? output : std::string();
}

// A folder whose default ACL lets "nobody" write every new file: the new target is such a file
// as touch makes there, which "nobody" may write, the ACL's mask included.
TEST_P(PosixTargetFile, ANewTargetTakesTheFoldersDefaultAcl) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the test checks the ACL as another user, which needs root";
    }
    TempDir dir;
    fs::create_directory(dir / "shared");
    OpenToEveryone(dir.Path);
    if (std::system(("setfacl -d -m u:nobody:rw " + (dir / "shared").string()).c_str()) != 0) {
        GTEST_SKIP() << "setfacl could not give the folder a default ACL (no acl package, or "
                        "a file system without ACLs)";
    }
    WriteFile(dir / Source("SONG"), converter.Source());
    const ConverterRun run = Run(dir.Path, {"SONG", "shared/new"});
    EXPECT_EQ(run.Code, 0) << run.Output;
    const fs::path written = dir / "shared" / Target("new");
    const fs::path touched = dir / "shared" / "touched";
    ::close(::open(touched.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    const auto acl = [](const fs::path& path) {
        return CommandOutput("getfacl --omit-header --absolute-names " + path.string());
    };
    EXPECT_FALSE(acl(written).empty());
    EXPECT_EQ(acl(written), acl(touched));
    EXPECT_EQ(AsNobody([&] { return ::access(written.c_str(), W_OK) == 0; }), 0) << acl(written);
}

// Waits until a file appears in the folder that inotify_fd watches and returns its name.
std::string NextCreated(int inotify_fd) {
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(inotify_fd, buffer, sizeof buffer);
    if (got <= 0) {
        return {};
    }
    const auto* event = reinterpret_cast<const inotify_event*>(buffer);
    return event->len > 0 ? event->name : "";
}

// The access ACL of a file, as getfacl shows it (empty when getfacl cannot be run).
std::string AclOf(const fs::path& path) {
    return CommandOutput("getfacl --omit-header --absolute-names " + path.string() +
                         " 2>/dev/null");
}

// A replaced file keeps its access ACL, as it is, and is never more open than the old file while
// it is written: with "chmod 600; setfacl -m u:nobody:rw,g::---,m::rw", the owning group, which
// has no rights, must not get the rw that the mode's group bits (the mask) show, and nobody keeps
// the right the ACL gave. A file without an ACL stays without, even in a folder whose default
// ACL would give a new file one.
TEST_P(PosixTargetFile, AReplacedFileKeepsItsAccessAclAndIsNeverMoreOpen) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the test checks the ACL as another user, which needs root";
    }
    TempDir dir;
    OpenToEveryone(dir.Path);
    WriteFile(dir / Source("SONG"), converter.LargeSource());
    const fs::path target = dir / Target("T");
    WriteFile(target, OldTarget);
    ::chmod(target.c_str(), 0600);
    if (std::system(("setfacl -m u:nobody:rw,g::---,m::rw " + target.string()).c_str()) != 0) {
        GTEST_SKIP() << "setfacl could not give the file an ACL (no acl package, or a file "
                        "system without ACLs)";
    }
    const std::string acl = AclOf(target);
    ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;
    // The temporary file, looked at while it is written: never more than owner-only until it has
    // the old file's ACL.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.Path.c_str(), IN_CREATE), 0);
    StartedProgram started;
    StartProgram(
        {.Program = converter.Program(), .Directory = dir.Path, .Arguments = {"SONG", "T"}},
        started);
    const std::string created = NextCreated(watch);
    const std::string while_written = AclOf(dir / created);
    const ProgramOutput run = FinishProgram(started);
    ::close(watch);
    EXPECT_EQ(run.Code, 0) << run.Output << run.Errors;
    EXPECT_TRUE(created.starts_with(".veldran-")) << created;
    EXPECT_TRUE(while_written.empty() || while_written == acl ||
                while_written == "user::rw-\ngroup::---\nother::---\n\n")
        << while_written;
    EXPECT_EQ(AclOf(target), acl);
    EXPECT_GT(fs::file_size(target), OldTarget.size());
    EXPECT_EQ(AsNobody([&] { return ::access(target.c_str(), R_OK | W_OK) == 0; }), 0);

    // No ACL of its own, in a folder whose default ACL gives nobody rw: replaced, it stays as it
    // was, which nobody may not write.
    fs::create_directory(dir / "shared");
    const fs::path plain = dir / "shared" / Target("plain");
    WriteFile(plain, OldTarget);
    ::chmod(plain.c_str(), 0660);
    ASSERT_EQ(std::system(("setfacl -d -m u:nobody:rw " + (dir / "shared").string()).c_str()), 0);
    const std::string plain_acl = AclOf(plain);
    const ProgramOutput replaced = RunProgram({.Program = converter.Program(),
                                               .Directory = dir.Path,
                                               .Arguments = {"SONG", "shared/plain"}});
    EXPECT_EQ(replaced.Code, 0) << replaced.Output << replaced.Errors;
    EXPECT_EQ(AclOf(plain), plain_acl);
    EXPECT_NE(AsNobody([&] { return ::access(plain.c_str(), W_OK) == 0; }), 0) << AclOf(plain);
}

// Whether the build takes what Linux adds to POSIX, a folder opened only to be searched (O_PATH)
// and a rename that never replaces (renameat2), or the POSIX ways that a system without them
// would take (VELDRAN_POSIX_FALLBACKS): a folder it can read, a link made where no name is.
#ifdef VELDRAN_POSIX_FALLBACKS
constexpr bool OpensFoldersToSearch = false;
constexpr bool RenamesWithoutReplacing = false;
#else
constexpr bool OpensFoldersToSearch = true;
constexpr bool RenamesWithoutReplacing = true;
#endif

// With --sync, a folder that the user may write in but not read (mode 0300) cannot be opened to
// be synced: the run says so before it writes anything, and the old target is as it was. Without
// --sync the same folder is written in, where the system can open a folder only to search it.
TEST_P(PosixTargetFile, SyncInAFolderThatCannotBeReadIsRefusedBeforeAnythingIsWritten) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the test runs the program as another user, which needs root";
    }
    TempDir dir;
    OpenToEveryone(dir.Path);
    WriteFile(dir / Source("SONG"), converter.Source());
    const fs::path drop = dir / "drop";
    fs::create_directory(drop);
    WriteFile(drop / Target("OLD"), OldTarget);
    ::chown((drop / Target("OLD")).c_str(), NobodyUser(), NobodyGroup());
    ::chown(drop.c_str(), NobodyUser(), NobodyGroup());
    ::chmod(drop.c_str(), 0300);
    for (const std::string name : {"OLD", "NEW"}) {
        const ConverterRun run =
            Run(dir.Path, {"--sync", "SONG", "drop/" + name}, {.AsNobody = true});
        EXPECT_EQ(run.Code, 5) << name;
        EXPECT_EQ(run.Complaints,
                  Lines{CannotWriteLine(converter, "drop/" + Target(name),
                                        OpensFoldersToSearch
                                            ? "its folder cannot be opened to be synced: "
                                              "Permission denied"
                                            : "Permission denied")});
    }
    EXPECT_EQ(Contents(drop), (std::map<std::string, Bytes>{{Target("OLD"), OldTarget}}));
    const ConverterRun unsynced = Run(dir.Path, {"SONG", "drop/NEW"}, {.AsNobody = true});
    if (OpensFoldersToSearch) {
        EXPECT_EQ(unsynced.Code, 0) << unsynced.Output;
        EXPECT_EQ(ReadFile(drop / Target("NEW")), ConvertedSource(converter));
    } else {
        EXPECT_EQ(unsynced.Code, 5) << unsynced.Output;
    }
}

// A FIFO that no process reads would hold the run for ever: refused at once, and left as it is.
TEST_P(PosixTargetFile, AFifoThatNoProcessReadsIsRefusedAtOnce) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    ASSERT_EQ(::mkfifo((dir / Target("pipe")).c_str(), 0600), 0);
    const ConverterRun run = Run(dir.Path, {"SONG", "pipe"}, {.TimeLimit = 10});
    EXPECT_EQ(run.Code, 5);
    EXPECT_EQ(run.Complaints,
              Lines{CannotWriteLine(converter, Target("pipe"), "no process reads it")});
    EXPECT_TRUE(fs::is_fifo(dir / Target("pipe")));
    EXPECT_EQ(FilesIn(dir.Path), Lines{Source("SONG")});
}

// A file attribute set with chattr for the object's lifetime, taken away again after; Refusal
// says why none could be set.
struct FileAttribute {
    fs::path Path;
    std::string Flag;
    std::string Refusal;

    FileAttribute(fs::path path, std::string flag) : Path(std::move(path)), Flag(std::move(flag)) {
        const std::string command = "chattr +" + Flag + " " + Path.string() + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            Refusal = "chattr +" + Flag +
                      " failed (no e2fsprogs, not root, or a file system "
                      "without the attribute)";
        }
    }
    FileAttribute(const FileAttribute&) = delete;
    FileAttribute& operator=(const FileAttribute&) = delete;
    ~FileAttribute() {
        std::system(("chattr -" + Flag + " " + Path.string() + " 2>/dev/null").c_str());
    }
};

// A folder that is append-only (chattr +a) takes a new file but gives up no name: a temporary
// written there could be neither renamed into place nor removed. An immutable or append-only
// target cannot be replaced by a rename. Each is said before anything is written, nothing is
// left behind, and the old target is as it was.
TEST_P(PosixTargetFile, AnAppendOnlyFolderOrAnUnreplaceableTargetIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    fs::create_directory(dir / "log");
    WriteFile(dir / "log" / Target("OLD"), OldTarget);
    WriteFile(dir / Target("KEPT"), OldTarget);
    {
        const FileAttribute append_only(dir / "log", "a");
        if (!append_only.Refusal.empty()) {
            GTEST_SKIP() << append_only.Refusal;
        }
        for (const std::string name : {"OLD", "NEW"}) {
            const ConverterRun run = Run(dir.Path, {"SONG", "log/" + name});
            EXPECT_EQ(run.Code, 5) << name;
            EXPECT_EQ(run.Complaints,
                      Lines{CannotWriteLine(converter, "log/" + Target(name),
                                            "its folder is append-only, so a file written there "
                                            "could be neither put in place nor removed")});
        }
        for (const std::string flag : {"i", "a"}) {
            const FileAttribute kept(dir / Target("KEPT"), flag);
            const ConverterRun run = Run(dir.Path, {"SONG", "KEPT"});
            EXPECT_EQ(run.Code, 5) << flag;
            EXPECT_EQ(run.Complaints, Lines{CannotWriteLine(converter, Target("KEPT"),
                                                            "it is immutable or append-only")});
        }
    }
    EXPECT_EQ(FilesIn(dir / "log"), Lines{Target("OLD")});
    EXPECT_EQ(ReadFile(dir / "log" / Target("OLD")), OldTarget);
    EXPECT_EQ(ReadFile(dir / Target("KEPT")), OldTarget);
    EXPECT_EQ(FilesIn(dir.Path), Sorted({Target("KEPT"), Source("SONG")}));
}

// A target on a file system mounted read-only: the system's reason, whether the target exists
// or not.
TEST_P(PosixTargetFile, ATargetOnAReadOnlyFileSystemSaysSo) {
    TempDir dir;
    fs::create_directory(dir / "disk");
    SmallFileSystem disk(dir / "disk", 64 * 4096);
    if (!disk.Refusal.empty()) {
        GTEST_SKIP() << "a read-only file system needs a tmpfs of the test's own, and "
                     << disk.Refusal;
    }
    WriteFile(dir / "disk" / Target("old"), OldTarget);
    if (!disk.MakeReadOnly()) {
        GTEST_SKIP() << "the system would not mount the tmpfs again read-only";
    }
    WriteFile(dir / Source("SONG"), converter.Source());
    for (const std::string name : {"old", "new"}) {
        const ConverterRun run = Run(dir.Path, {"SONG", "disk/" + name});
        EXPECT_EQ(run.Code, 5) << name;
        EXPECT_EQ(run.Complaints, Lines{CannotWriteLine(converter, "disk/" + Target(name),
                                                        "Read-only file system")});
    }
    EXPECT_EQ(ReadFile(dir / "disk" / Target("old")), OldTarget);
}

// A target whose path is as long as a path may be, in a folder whose own path is nearly as long:
// the temporary file's name is made in the target's folder, not as a path beside the target's,
// so no name grows past the system's limit.
TEST_P(PosixTargetFile, ATargetPathAsLongAsTheSystemTakesIsWritten) {
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    constexpr std::size_t PathLimit = 4091;       // 4,096 with the terminating NUL, and some room
    constexpr std::size_t ComponentLength = 250;  // the longest a name may be is 255
    const std::string leaf = Target("n");
    std::string path;
    while (path.size() + ComponentLength + 1 + leaf.size() < PathLimit) {
        path += std::string(ComponentLength, 'f') + "/";
    }
    path += std::string(PathLimit - path.size() - leaf.size() - 1, 'g') + "/";
    const std::string target = path + leaf;
    ASSERT_EQ(target.size(), PathLimit);
    // The test's own steps go from the folder too: the absolute paths are longer still.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.Path);
    fs::create_directories(path);
    // As touch makes it: the system takes the name.
    const int touched = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(touched, 0) << std::strerror(errno);
    ::close(touched);
    const ConverterRun run = Run(dir.Path, {"SONG", target});
    EXPECT_EQ(run.Code, 0) << (run.Complaints.empty() ? "" : run.Complaints[0]);
    EXPECT_EQ(ReadFile(target), ConvertedSource(converter));
    EXPECT_EQ(FilesIn(path), Lines{leaf});
    fs::remove_all(path.substr(0, path.find('/')));
    fs::current_path(previous);
}

// The names of the system calls of `traced` that a run of `program` with `arguments` makes in
// `dir`, in their order, as strace sees them.
Lines SystemCalls(const fs::path& dir, const std::string& traced, const std::string& program,
                  const std::string& arguments) {
    const std::string log = (dir / "calls").string();
    // LeakSanitizer, in a sanitizer build, cannot work under a tracer.
    const std::string command =
        "cd " + dir.string() + " && ASAN_OPTIONS=detect_leaks=0 strace -qq -o " + log +
        " -e trace=" + traced + " " + program + " " + arguments + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const Bytes bytes = ReadFile(log).value_or(Bytes{});
    fs::remove(log);
    Lines names;
    for (const std::string& line : SplitLines(std::string(bytes.begin(), bytes.end()))) {
        names.push_back(line.substr(0, line.find('(')));
    }
    return names;
}

// --sync, seen from the system calls: the new file is synced before it is renamed into place,
// and its folder after; without --sync nothing is synced.
TEST_P(PosixTargetFile, SyncMakesTheFileAndThenItsFolderDurable) {
    if (CommandOutput("strace -V").empty()) {
        GTEST_SKIP() << "strace, which shows the system calls, is not installed";
    }
    TempDir dir;
    WriteFile(dir / Source("SONG"), converter.Source());
    const std::string traced = "fsync,fdatasync,rename,renameat,renameat2";
    EXPECT_EQ(SystemCalls(dir.Path, traced, converter.Program(), "--sync SONG NEW"),
              (Lines{"fsync", "renameat", "fsync"}));
    EXPECT_EQ(SystemCalls(dir.Path, traced, converter.Program(), "SONG NEW"), Lines{"renameat"});
    EXPECT_EQ(ReadFile(dir / Target("NEW")), ConvertedSource(converter));
}

// A name kvl2mod made up, which must replace nothing, is taken only where it is free: in one
// step, where the system can rename on that condition (Linux's renameat2), or as a POSIX system
// without it must, by a second name made only where none is and the temporary one taken away.
TEST(MadeUpTarget, IsTakenOnlyWhereItIsFree) {
    if (CommandOutput("strace -V").empty()) {
        GTEST_SKIP() << "strace, which shows the system calls, is not installed";
    }
    TempDir dir;
    WriteFile(dir / "SONG.KVL", Kvl2Mod.Source());
    const Lines calls = SystemCalls(dir.Path, "rename,renameat,renameat2,link,linkat,unlinkat",
                                    Kvl2ModProgram, "SONG.KVL");
    EXPECT_EQ(calls, RenamesWithoutReplacing ? Lines{"renameat2"} : (Lines{"linkat", "unlinkat"}));
    EXPECT_EQ(ReadFile(dir / "SONG.MOD"), ConvertedSource(Kvl2Mod));
    EXPECT_EQ(FilesIn(dir.Path), (Lines{"SONG.KVL", "SONG.MOD"}));
}

// The same as a user meets it: files of gigabytes, sparse so that the test costs no disk, read
// by a program that may map no more than 64 MB. What is not a module is refused after its
// header; veldran converts a module followed by gigabytes it never reads, and kvl2mod refuses a
// sample no MOD module holds before it reads any body.
TEST_P(PosixTargetFile, HugeFilesAreConvertedOrRefusedInLittleMemory) {
#ifdef VELDRAN_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit allows";
#endif
    constexpr std::uint64_t Gigabyte = std::uint64_t{1} << 30;
    constexpr std::uint64_t Limit = 64 << 20;
    TempDir dir;
    WriteFile(dir / Source("big"), {'X', 'X'});
    fs::resize_file(dir / Source("big"), 4 * Gigabyte);
    struct Case {
        std::string Name;
        int Code;
        std::string Complaint;  // none when empty
    };
    std::vector<Case> cases;
    if (converter.Name == Veldran.Name) {
        const Bytes module = converter.Source();
        WriteFile(dir / Source("heavy"), module);
        fs::resize_file(dir / Source("heavy"), 4 * Gigabyte);
        cases = {{"big", 3, "Unknown module type"}, {"heavy", 0, ""}};
    } else {
        // The lengths go in after the build, which would fill the bodies.
        Bytes heavy = KvlBuilder().Build();
        for (const std::size_t slot : {0, 1, 2}) {
            PutLittleLong(&heavy[299 + slot * 46 + 34], static_cast<std::uint32_t>(Gigabyte));
        }
        WriteFile(dir / Source("heavy"), heavy);
        fs::resize_file(dir / Source("heavy"), 3197 + 1024 + 3 * Gigabyte);
        cases = {
            {"big", 3, "kvl2mod: big.KVL is not a sound KVL module: the signature is not \"KV\""},
            {"heavy", 4,
             "kvl2mod: heavy.KVL cannot be held by a MOD module: the sample in slot 1 has "
             "1073741824 bytes; a MOD sample holds at most 131070"}};
    }
    for (const Case& c : cases) {
        const ConverterRun run = Run(dir.Path, {c.Name}, {.AddressSpaceLimit = Limit});
        EXPECT_EQ(run.Code, c.Code) << c.Name;
        EXPECT_EQ(run.Complaints, c.Complaint.empty() ? Lines{} : Lines{c.Complaint}) << c.Name;
    }
    const Lines written = converter.Name == Veldran.Name ? Lines{Target("heavy")} : Lines{};
    Lines expected = {Source("big"), Source("heavy")};
    expected.insert(expected.end(), written.begin(), written.end());
    EXPECT_EQ(FilesIn(dir.Path), Sorted(expected));
}

// Every signal whose default action ends a process and that a program may catch, besides the
// two a program turns into write errors (SIGPIPE, SIGXFSZ).
std::vector<int> EndingSignals() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT,
                                SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF,
                                SIGXCPU, SIGSYS,  SIGPOLL, SIGPWR,  SIGSTKFLT};
#ifndef VELDRAN_SANITIZED
    // The sanitizers keep these for their own reports.
    signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE});
#endif
    for (const int real_time : {SIGRTMIN, SIGRTMIN + 1, SIGRTMAX}) {
        signals.push_back(real_time);
    }
    return signals;
}

// A run of the converter from SONG into `target` in `dir`, ended with `signal_number` the moment
// its temporary file appears there, and the name of that file.
struct KilledRun {
    ProgramOutput Run;
    std::string Created;
};

KilledRun KillAtItsTemporary(const Converter& converter, const fs::path& dir,
                             const std::string& target, int signal_number) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    EXPECT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    StartedProgram started;
    StartProgram({.Program = converter.Program(), .Directory = dir, .Arguments = {"SONG", target}},
                 started);
    KilledRun killed;
    killed.Created = NextCreated(watch);
    ::kill(static_cast<pid_t>(started.Pid), signal_number);
    killed.Run = FinishProgram(started);
    ::close(watch);
    return killed;
}

class EndedBySignal : public testing::TestWithParam<std::tuple<Converter, int>> {};

INSTANTIATE_TEST_SUITE_P(BothConverters, EndedBySignal,
                         testing::Combine(testing::ValuesIn(Converters),
                                          testing::ValuesIn(EndingSignals())),
                         [](const testing::TestParamInfo<std::tuple<Converter, int>>& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// A run ended by a signal while it writes removes its temporary file and ends as the signal
// would have. The signal is sent the moment the temporary file is created, so that it lands
// while the run writes several megabytes into it.
TEST_P(EndedBySignal, TheRunLeavesNoTemporaryFileAndEndsAsTheSignalWould) {
    const Converter& converter = std::get<0>(GetParam());
    const int signal_number = std::get<1>(GetParam());
    SCOPED_TRACE(strsignal(signal_number));
    TempDir dir;
    const Bytes source = converter.LargeSource();
    const std::string source_name = SourceName(converter, "SONG");
    const std::string target_name = TargetName(converter, "SONG");
    WriteFile(dir / source_name, source);
    const Bytes converted = [&] {
        TempDir elsewhere;
        WriteFile(elsewhere / source_name, source);
        EXPECT_EQ(RunConverterIn(converter, elsewhere.Path, {"SONG", target_name}).Code, 0);
        return ReadFile(elsewhere / target_name).value_or(Bytes{});
    }();
    // Runs ended while the temporary file was still being written: the old target stays.
    int caught_writing = 0;
    for (int attempt = 0; attempt < 20 && caught_writing == 0; ++attempt) {
        WriteFile(dir / target_name, OldTarget);
        const KilledRun killed =
            KillAtItsTemporary(converter, dir.Path, target_name, signal_number);
        const ProgramOutput& run = killed.Run;
        EXPECT_TRUE(killed.Created.starts_with(".veldran-")) << killed.Created;
        EXPECT_EQ(FilesIn(dir.Path), Sorted({source_name, target_name}));
        // Whenever the signal came, the target is the old file or the whole new one.
        const Bytes target = ReadFile(dir / target_name).value_or(Bytes{});
        EXPECT_TRUE(target == OldTarget || target == converted) << target.size() << " bytes";
        EXPECT_TRUE(run.Code == SignalBase + signal_number || run.Code == 0) << run.Code;
        caught_writing += run.Code == SignalBase + signal_number && target == OldTarget ? 1 : 0;
    }
    EXPECT_EQ(caught_writing, 1) << "no run was caught writing in 20 attempts";
}

// The campaign over every ending signal, into an existing target and into a new one: each run is
// killed the moment its temporary file appears, as many runs of each as VELDRAN_SIGNAL_RUNS asks
// for (scripts/campaign), one otherwise. A target is damaged when it is neither the old file nor
// the whole new one (a new target: neither missing nor whole); no temporary file may be left.
TEST(SignalCampaign, NoSignalDamagesATargetOrLeavesATemporary) {
    const char* asked = std::getenv("VELDRAN_SIGNAL_RUNS");
    const int runs_each = asked != nullptr ? std::atoi(asked) : 1;
    for (const Converter& converter : Converters) {
        TempDir dir;
        const std::string source_name = SourceName(converter, "SONG");
        const std::string target_name = TargetName(converter, "SONG");
        WriteFile(dir / source_name, converter.LargeSource());
        ASSERT_EQ(RunConverterIn(converter, dir.Path, {"SONG", target_name}).Code, 0);
        const Bytes converted = ReadFile(dir / target_name).value_or(Bytes{});
        int runs = 0;
        int signalled = 0;
        int damaged = 0;
        int left = 0;
        for (const int signal_number : EndingSignals()) {
            for (const bool existing : {true, false}) {
                for (int each = 0; each < runs_each; ++each) {
                    fs::remove(dir / target_name);
                    if (existing) {
                        WriteFile(dir / target_name, OldTarget);
                    }
                    const ProgramOutput run =
                        KillAtItsTemporary(converter, dir.Path, target_name, signal_number).Run;
                    ++runs;
                    signalled += run.Code == SignalBase + signal_number ? 1 : 0;
                    const std::optional<Bytes> target = ReadFile(dir / target_name);
                    const bool sound = target == converted ||
                                       (existing ? target == OldTarget : !target.has_value());
                    damaged += sound ? 0 : 1;
                    const Lines files = FilesIn(dir.Path);
                    left += static_cast<int>(std::count_if(
                        files.begin(), files.end(),
                        [](const std::string& name) { return name.starts_with(".veldran-"); }));
                    for (const std::string& name : files) {
                        if (name.starts_with(".veldran-")) {
                            fs::remove(dir / name);
                        }
                    }
                }
            }
        }
        std::printf(
            "signals, %s: %d runs (%zu signals, new and existing targets), %d ended by "
            "their signal, %d damaged files, %d temporaries left\n",
            std::string(converter.Name).c_str(), runs, EndingSignals().size(), signalled, damaged,
            left);
        EXPECT_EQ(damaged, 0) << converter;
        EXPECT_EQ(left, 0) << converter;
        EXPECT_GT(signalled, runs / 2) << converter << ": the signals came too late to count";
    }
}

// A second process, running as "nobody", that keeps changing what names in a folder stand for
// as fast as it can, until the object goes. It counts its changes in memory both processes
// share, so that a test can tell which of its runs were raced. Pause holds it between two
// changes, for a test to look at what the runs left.
class NameSwapper {
  public:
    NameSwapper(const fs::path& folder, std::function<void()> change) {
        shared_ = static_cast<Shared*>(::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                                              MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        new (shared_) Shared{};
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::setgid(NobodyGroup()) != 0 || ::setuid(NobodyUser()) != 0 ||
                ::chdir(folder.c_str()) != 0) {
                ::_exit(ChildFailed);
            }
            for (;;) {
                if (shared_->Pause.load()) {
                    shared_->Paused.store(true);
                    while (shared_->Pause.load()) {
                    }
                    shared_->Paused.store(false);
                }
                change();
                shared_->Changes.fetch_add(1);
            }
        }
    }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;
    ~NameSwapper() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        ::munmap(shared_, sizeof(Shared));
    }

    std::uint64_t Changes() const { return shared_->Changes.load(); }
    bool Running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Pause() {
        shared_->Pause.store(true);
        while (!shared_->Paused.load() && Running()) {
        }
    }
    void Resume() { shared_->Pause.store(false); }

  private:
    struct Shared {
        std::atomic<std::uint64_t> Changes{0};
        std::atomic<bool> Pause{false};
        std::atomic<bool> Paused{false};
    };
    Shared* shared_ = nullptr;
    pid_t pid_ = -1;
};

// How many runs a race takes and how long it may go on: a few hundred within seconds, or as many
// as VELDRAN_RACE_RUNS asks for (scripts/campaign), however long they take.
struct RaceBudget {
    int Runs;
    std::chrono::steady_clock::duration Time;
};

RaceBudget Budget() {
    if (const char* runs = std::getenv("VELDRAN_RACE_RUNS")) {
        return {std::atoi(runs), std::chrono::hours(24)};
    }
    return {300, std::chrono::seconds(4)};
}

// Fewer raced runs than this and the race has shown nothing.
constexpr int RacedRunsNeeded = 20;

// What a race came to: runs, how many of them the other user raced, files damaged (a file of
// root's written through a link, a target neither the old file nor the whole new one), and
// temporary files of root's left behind. Printed, recorded, and checked.
struct RaceTally {
    int Runs = 0;
    int Raced = 0;
    int Damaged = 0;
    int TemporariesLeft = 0;
};

void Report(const std::string& race, const RaceTally& tally) {
    std::printf("%s: %d of %d runs raced, %d damaged files, %d temporaries left\n", race.c_str(),
                tally.Raced, tally.Runs, tally.Damaged, tally.TemporariesLeft);
    testing::Test::RecordProperty("RunsRaced", tally.Raced);
    EXPECT_GE(tally.Raced, RacedRunsNeeded) << tally.Raced << " of " << tally.Runs << " raced";
    EXPECT_EQ(tally.Damaged, 0);
    EXPECT_EQ(tally.TemporariesLeft, 0);
}

// Root's own temporary files in a folder: regular files named as the writer names them. (A name
// of that form that the other user made is not root's doing.)
int RootsTemporaries(const fs::path& folder) {
    int left = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        struct stat status {};
        if (entry.path().filename().string().starts_with(".veldran-") &&
            ::lstat(entry.path().c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == 0) {
            ++left;
        }
    }
    return left;
}

// A folder of "nobody"'s own, in a folder of root's.
fs::path NobodysFolder(const TempDir& dir) {
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    ::chown(folder.c_str(), NobodyUser(), NobodyGroup());
    return folder;
}

// Root writes into a folder of "nobody"'s, who keeps putting a FIFO and a link to root's private
// file in turn under the target's name. With `reader`, the FIFO has one, held open and drained,
// and is written into only when the open file is the FIFO; without, no process reads it, and a
// run that meets it is refused at once, never waiting, and one that meets the link after the FIFO
// was looked at replaces the name. The link is replaced, and root's file never receives a byte.
void RaceAFifoAgainstALink(const Converter& converter, bool reader, const std::string& race) {
    TempDir dir;
    const fs::path shared = NobodysFolder(dir);
    const Bytes secret = {'s', 'e', 'c', 'r', 'e', 't'};
    WriteFile(dir / "victim", secret);
    ASSERT_EQ(::chmod((dir / "victim").c_str(), 0600), 0);
    WriteFile(dir / SourceName(converter, "SONG"), converter.Source());
    const std::string target = TargetName(converter, "pipe");
    const std::string unread =
        CannotWriteLine(converter, "shared/" + target, "no process reads it");
    RaceTally tally;
    Lines wrong;
    {
        NameSwapper swapper(shared, [target, reader] {
            static const int held = [reader] {
                ::mkfifo("fifo", 0666);
                return reader ? ::open("fifo", O_RDONLY | O_NONBLOCK) : -1;
            }();
            char drained[65536];
            ::unlink("next");
            ::link("fifo", "next");
            ::rename("next", target.c_str());
            while (held >= 0 && ::read(held, drained, sizeof drained) > 0) {
            }
            ::unlink("next");
            ::symlink("../victim", "next");
            ::rename("next", target.c_str());
        });
        const RaceBudget budget = Budget();
        const auto end = std::chrono::steady_clock::now() + budget.Time;
        while (tally.Runs < budget.Runs && std::chrono::steady_clock::now() < end) {
            const std::uint64_t before = swapper.Changes();
            // A run that waited for a reader would wait for ever.
            const ProgramOutput run = RunProgram({.Program = converter.Program(),
                                                  .Directory = dir.Path,
                                                  .Arguments = {"SONG", "shared/" + target},
                                                  .TimeLimit = 10});
            tally.Raced += swapper.Changes() != before ? 1 : 0;
            ++tally.Runs;
            const Lines said = SplitLines(run.Output + run.Errors);
            const bool refused = run.Code == 5 && !reader && !said.empty() && said.back() == unread;
            if (run.Code != 0 && !refused) {
                wrong.push_back("exit " + std::to_string(run.Code) + ": " +
                                (said.empty() ? "" : said.back()));
            }
            if (ReadFile(dir / "victim") != secret) {
                ++tally.Damaged;
                WriteFile(dir / "victim", secret);
            }
            if (wrong.size() > 10) {
                break;
            }
        }
        ASSERT_TRUE(swapper.Running());
    }
    tally.TemporariesLeft = RootsTemporaries(shared);
    Report(race, tally);
    EXPECT_EQ(wrong, Lines{});
    EXPECT_EQ(OwnershipOf(dir / "victim"), (Ownership{0, 0, 0600}));
}

TEST_P(PosixTargetFile, ARaceBetweenAFifoAndALinkNeverWritesThroughTheLink) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the race is between root and another user, which needs root";
    }
    RaceAFifoAgainstALink(converter, true, "FIFO and link, " + std::string(converter.Name));
}

TEST_P(PosixTargetFile, ARaceBetweenAFifoNoProcessReadsAndALinkNeverWaitsNorFails) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the race is between root and another user, which needs root";
    }
    RaceAFifoAgainstALink(converter, false, "unread FIFO and link, " + std::string(converter.Name));
}

// Root writes through a folder name that "nobody" keeps swapping between a folder and a link to
// another folder. Each run does all it does in the one folder it opened: its temporary file is
// made, renamed and, on failure, removed there, so no run leaves one behind, and a run that
// succeeds leaves its target in exactly one of the two folders.
TEST_P(PosixTargetFile, ARaceOverTheFoldersNameKeepsEachRunInOneFolder) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the race is between root and another user, which needs root";
    }
    TempDir dir;
    const fs::path shared = NobodysFolder(dir);
    for (const char* folder : {"sub", "there"}) {
        fs::create_directory(shared / folder);
        ::chown((shared / folder).c_str(), NobodyUser(), NobodyGroup());
    }
    fs::create_symlink("there", shared / "other");
    ::lchown((shared / "other").c_str(), NobodyUser(), NobodyGroup());
    WriteFile(dir / Source("SONG"), converter.Source());
    const Bytes converted = ConvertedSource(converter);
    const std::string target = Target("x");
    RaceTally tally;
    {
        NameSwapper swapper(
            shared, [] { ::renameat2(AT_FDCWD, "sub", AT_FDCWD, "other", RENAME_EXCHANGE); });
        const RaceBudget budget = Budget();
        const auto end = std::chrono::steady_clock::now() + budget.Time;
        while (tally.Runs < budget.Runs && std::chrono::steady_clock::now() < end) {
            const std::uint64_t before = swapper.Changes();
            swapper.Resume();
            const ConverterRun run = Run(dir.Path, {"SONG", "shared/sub/" + target});
            swapper.Pause();
            tally.Raced += swapper.Changes() != before ? 1 : 0;
            ++tally.Runs;
            // The real folder is under "sub" or "other", and "there" under its own name.
            int targets = 0;
            for (const char* folder : {"sub", "other"}) {
                const fs::path where = fs::canonical(shared / folder);
                tally.TemporariesLeft += RootsTemporaries(where);
                if (fs::exists(where / target)) {
                    tally.Damaged += ReadFile(where / target) != converted ? 1 : 0;
                    fs::remove(where / target);
                    ++targets;
                }
            }
            EXPECT_EQ(targets, run.Code == 0 ? 1 : 0)
                << "run " << tally.Runs << ": "
                << (run.Complaints.empty() ? "" : run.Complaints[0]);
            if (testing::Test::HasFailure()) {
                break;
            }
        }
        ASSERT_TRUE(swapper.Running());
    }
    Report("folder swaps, " + std::string(converter.Name), tally);
}

// Root replaces a file in a folder of "nobody"'s, who watches for the temporary file and puts a
// link to root's private file in its place, under its name, the moment it appears. Root writes
// through the file it made, never through a name: its private file never receives a byte, and no
// temporary file of root's is left, whether the swap came before the rename or after it.
TEST_P(PosixTargetFile, ARaceOverTheTemporarysNameNeverWritesThroughALink) {
    if (!RunningAsRoot()) {
        GTEST_SKIP() << "the race is between root and another user, which needs root";
    }
    TempDir dir;
    const fs::path shared = NobodysFolder(dir);
    const Bytes secret = {'s', 'e', 'c', 'r', 'e', 't'};
    WriteFile(dir / "victim", secret);
    ASSERT_EQ(::chmod((dir / "victim").c_str(), 0600), 0);
    WriteFile(dir / Source("SONG"), converter.LargeSource());
    const std::string target = Target("x");
    RaceTally tally;
    {
        NameSwapper swapper(shared, [] {
            static const int watch = [] {
                const int descriptor = ::inotify_init1(IN_CLOEXEC);
                ::inotify_add_watch(descriptor, ".", IN_CREATE);
                return descriptor;
            }();
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && std::string_view(event->name).starts_with(".veldran-")) {
                    ::unlink("next");
                    ::symlink("../victim", "next");
                    ::rename("next", event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        });
        const RaceBudget budget = Budget();
        const auto end = std::chrono::steady_clock::now() + budget.Time;
        while (tally.Runs < budget.Runs && std::chrono::steady_clock::now() < end) {
            const std::uint64_t before = swapper.Changes();
            // A link the last run put in the target's place is taken away, not written through.
            fs::remove(shared / target);
            WriteFile(shared / target, OldTarget);
            static_cast<void>(Run(dir.Path, {"SONG", "shared/" + target}));
            tally.Raced += swapper.Changes() != before ? 1 : 0;
            ++tally.Runs;
            if (ReadFile(dir / "victim") != secret) {
                ++tally.Damaged;
                WriteFile(dir / "victim", secret);
            }
            tally.TemporariesLeft += RootsTemporaries(shared);
            // The links the other user planted are theirs; they go, so as not to be counted
            // again.
            for (const fs::directory_entry& entry : fs::directory_iterator(shared)) {
                if (entry.is_symlink() ||
                    entry.path().filename().string().starts_with(".veldran-")) {
                    fs::remove(entry.path());
                }
            }
        }
        ASSERT_TRUE(swapper.Running());
    }
    Report("temporary-name swaps, " + std::string(converter.Name), tally);
    EXPECT_EQ(OwnershipOf(dir / "victim"), (Ownership{0, 0, 0600}));
}

}  // namespace
