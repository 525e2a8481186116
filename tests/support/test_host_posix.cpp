// SPDX-License-Identifier: MIT
// The tests' support on a POSIX system: scratch files in memory, and programs started with fork
// and exec as a shell starts them.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "tests/support/host_facts.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

// In the child, before exec: where its standard output goes.
bool DirectOutput(OutputTo output, int capture, NativeFile given) {
    switch (output) {
        case OutputTo::Capture:
            // The scratch file is close-on-exec, but the copy that dup2 makes is not, so the
            // program keeps only its standard output.
            return ::dup2(capture, STDOUT_FILENO) >= 0;
        case OutputTo::Given:
            return ::dup2(static_cast<int>(given), STDOUT_FILENO) >= 0;
        // There is no such console on POSIX: this leads to false, and the child ends with
        // ChildFailed.
        case OutputTo::Console:
            break;
        case OutputTo::Closed:
            return ::close(STDOUT_FILENO) == 0;
        case OutputTo::BrokenPipe: {
            int ends[2];
            // With the read end closed before the program starts, its first write meets SIGPIPE,
            // which DefaultSignals has set to end the process: 128 + 13 = 141 as the code.
            return ::pipe(ends) == 0 && ::close(ends[0]) == 0 &&
                   ::dup2(ends[1], STDOUT_FILENO) >= 0 && ::close(ends[1]) == 0;
        }
    }
    return false;
}

bool BecomeNobody(const std::vector<std::uint32_t>& groups) {
    const std::vector<gid_t> ids(groups.begin(), groups.end());
    // The user ID goes last, since after giving up root the process may no longer change its
    // groups. An empty list also matters: it drops the supplementary groups inherited from root.
    return ::setgroups(ids.size(), ids.data()) == 0 && ::setgid(NobodyGroup()) == 0 &&
           ::setuid(NobodyUser()) == 0;
}

// In the child: a session of its own whose controlling terminal is `terminal`.
bool TakeTerminal(const std::string& terminal) {
    if (terminal.empty()) {
        return true;
    }
    // A terminal can only be taken by a session leader that has none yet. setsid works here
    // because a freshly forked child does not lead a process group.
    if (::setsid() < 0) {
        return false;
    }
    const int descriptor = ::open(terminal.c_str(), O_RDWR);
    // Closing the descriptor does not give the terminal up; the program can still reach it as
    // /dev/tty.
    return descriptor >= 0 && ::ioctl(descriptor, TIOCSCTTY, 0) == 0 && ::close(descriptor) == 0;
}

// In the child: every signal handled as a shell leaves it for a program it starts, by default
// and not blocked.
void DefaultSignals() {
    // Ignored signals stay ignored across exec, so a test runner that ignores SIGPIPE, say, would
    // otherwise change how the program ends. SIGKILL and SIGSTOP cannot be set, and their failure
    // is of no account.
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        ::signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

rlim_t LimitOf(std::uint64_t bytes) {
    return bytes == NoLimit ? RLIM_INFINITY : static_cast<rlim_t>(bytes);
}

const passwd& Nobody() {
    // getpwnam returns storage that a later call may overwrite, so the callers copy the one field
    // they need at once.
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        throw std::runtime_error("no user nobody");
    }
    return *nobody;
}

}  // namespace

OpenFile ScratchFile() {
    OpenFile file(::memfd_create("veldran-test", MFD_CLOEXEC));
    if (!file.IsOpen()) {
        throw std::runtime_error("memfd_create failed");
    }
    return file;
}

std::string ScratchText(const OpenFile& file) {
    std::string text;
    char chunk[4096];
    for (;;) {
        // pread takes its own offset and leaves the file's alone. The started program shares that
        // offset through its copy of the descriptor, so a read in between does not move where it
        // writes next.
        const ssize_t got = ::pread(static_cast<int>(file.Handle), chunk, sizeof chunk,
                                    static_cast<off_t>(text.size()));
        if (got < 0 && errno != EINTR) {
            throw std::runtime_error("cannot read a scratch file");
        }
        if (got == 0) {
            return text;
        }
        // After an interrupted read `got` is -1; the max turns it into an append of nothing, and
        // the loop reads the same place again.
        text.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
}

void StartProgram(const ProgramStart& start, StartedProgram& started) {
    std::vector<std::string> words = {start.Program};
    words.insert(words.end(), start.Arguments.begin(), start.Arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // argv points into the strings of `words`, which must not change or go before execve.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // The test's own environment, with the start's entries in the place of any of their names.
    std::vector<std::string> environment = start.Environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // The name keeps its "=", so that a given "LANG=C" replaces an inherited "LANG=de" but
        // leaves "LANGUAGE=de" in place.
        const std::string_view name = text.substr(0, text.find('=') + 1);
        if (std::none_of(start.Environment.begin(), start.Environment.end(),
                         [&](const std::string& given) { return given.starts_with(name); })) {
            environment.emplace_back(text);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // Opened before the fork, so that a relative name counts from the test's directory rather than
    // start.Directory, and a failure throws in the test itself. -1 leaves the program the test's
    // own input.
    const int input = start.Input.empty() ? -1 : ::open(start.Input.c_str(), O_RDONLY | O_CLOEXEC);
    if (!start.Input.empty() && input < 0) {
        throw std::runtime_error("cannot open " + start.Input.string());
    }
    const int output = static_cast<int>(started.Output.Target().Handle);
    const int errors = static_cast<int>(started.Errors.Target().Handle);
    const pid_t child = ::fork();
    if (child == 0) {
        // As a shell starts it: default signal handling, and the limit the user set.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit changes; the hard one stays as it was read, since raising it takes
        // privileges.
        limit.rlim_cur = LimitOf(start.FileSizeLimit);
        rlimit memory{};
        ::getrlimit(RLIMIT_AS, &memory);
        memory.rlim_cur = LimitOf(start.AddressSpaceLimit);
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        // Unlike the two limits above, NoLimit keeps the test's own number here, because Linux
        // refuses an unlimited count of descriptors.
        files.rlim_cur = start.OpenFileLimit == NoLimit ? files.rlim_cur
                                                        : static_cast<rlim_t>(start.OpenFileLimit);
        // A program a test ends with SIGQUIT or SIGABRT leaves no core file among the test's.
        const rlimit no_core{0, 0};
        DefaultSignals();
        // The first step to fail ends the child with ChildFailed. Directory must be set, as chdir
        // refuses an empty path. Entering it, taking the terminal and setting these limits come
        // before BecomeNobody, while the child still has the test's rights.
        if (::chdir(start.Directory.c_str()) != 0 || ::dup2(errors, STDERR_FILENO) < 0 ||
            (input >= 0 && ::dup2(input, STDIN_FILENO) < 0) ||
            !DirectOutput(start.Output, output, start.GivenOutput) ||
            !TakeTerminal(start.ControllingTerminal) || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
            ::setrlimit(RLIMIT_AS, &memory) != 0 || ::setrlimit(RLIMIT_CORE, &no_core) != 0 ||
            (start.AsNobody && !BecomeNobody(start.NobodyGroups))) {
            ::_exit(ChildFailed);
        }
        ::alarm(start.TimeLimit);
        // Last, so that nothing above needs a descriptor more.
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0) {
            ::_exit(ChildFailed);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(ChildFailed);
    }
    if (input >= 0) {
        ::close(input);
    }
    // Checked after the input is closed, so that a failed fork leaves no descriptor open.
    if (child < 0) {
        throw std::runtime_error("cannot start " + words[0]);
    }
    started.Pid = child;
}

// Only for a program not yet waited for: once FinishProgram has reaped it, the system may give its
// process ID to another.
void Interrupt(const StartedProgram& started) {
    ::kill(static_cast<pid_t>(started.Pid), SIGINT);
}

ProgramOutput FinishProgram(StartedProgram& started) {
    int status = 0;
    const auto child = static_cast<pid_t>(started.Pid);
    // Waiting also reaps the child, so this works once for each started program.
    if (::waitpid(child, &status, 0) != child) {
        throw std::runtime_error("cannot wait for a program");
    }
    ProgramOutput output;
    output.Code = WIFEXITED(status) ? WEXITSTATUS(status) : SignalBase + WTERMSIG(status);
    // Read after the wait, when the program has written all it will.
    output.Output = started.Output.Text();
    output.Errors = started.Errors.Text();
    output.Lines = SplitLines(output.Output);
    return output;
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

void OpenToEveryone(const fs::path& directory) {
    fs::permissions(directory, fs::perms::all);
}

std::uint32_t NobodyUser() {
    return Nobody().pw_uid;
}

std::uint32_t NobodyGroup() {
    return Nobody().pw_gid;
}

SystemError FailingDiskError() {
    return EIO;
}

std::string MissingFileText() {
    return "No such file or directory";
}

std::string MissingFolderText() {
    return "No such file or directory";
}

std::string FailingDiskText() {
    return "Input/output error";
}

std::string DirectoryTargetText() {
    return "Is a directory";
}

std::vector<OutputTo> OutputsThatLoseWords() {
    return {OutputTo::Closed, OutputTo::BrokenPipe};
}

OpenFile OutputThatFails() {
    // /dev/full opens like any file, but each write to it fails with ENOSPC, whose text
    // FailedOutputText gives.
    OpenFile full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    if (!full.IsOpen()) {
        throw std::runtime_error("no /dev/full");
    }
    return full;
}

std::string FailedOutputText() {
    return "No space left on device";
}
