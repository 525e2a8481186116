#include "tests/support/test_files.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "veldran-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    Path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Directories a test made unwritable must be opened up again to be removed.
    for (auto it = fs::recursive_directory_iterator(Path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(Path, ignored);
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::optional<Bytes> ReadFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadmeBlockAfter(const std::string& intro) {
    const Bytes readme = ReadFile(fs::path(VELDRAN_SOURCE_DIR) / "README.md").value_or(Bytes{});
    const std::string text(readme.begin(), readme.end());
    const auto start = text.find(intro);
    const auto end = text.find("```\n", start == std::string::npos ? 0 : start + intro.size());
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    return text.substr(start + intro.size(), end - start - intro.size());
}

std::vector<std::string> FilesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

ConsoleCapture::ConsoleCapture() : File(std::tmpfile()) {
    if (File == nullptr) {
        throw std::runtime_error("tmpfile failed");
    }
}

ConsoleCapture::~ConsoleCapture() {
    std::fclose(File);
}

Console ConsoleCapture::Target() const {
    return Console{.Handle = ::fileno(File)};
}

std::string ConsoleCapture::Text() const {
    std::string text;
    std::rewind(File);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, File)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

RunOutput RunIn(const fs::path& directory, const std::vector<std::string>& arguments) {
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    const ConsoleCapture capture;
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const ExitCode code = RunConverter(views, capture.Target());
    fs::current_path(previous);

    const std::string console = capture.Text();
    return RunOutput{.Code = code, .Console = console, .Lines = SplitLines(console)};
}

Kvl2ModOutput RunKvl2ModIn(const fs::path& directory, const std::vector<std::string>& arguments) {
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    const ConsoleCapture out, errors;
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const Kvl2ModExit code = RunKvl2Mod(views, out.Target(), errors.Target());
    fs::current_path(previous);

    const std::string text = out.Text();
    return {
        .Code = code, .Out = text, .Lines = SplitLines(text), .Errors = SplitLines(errors.Text())};
}

const std::string VeldranProgram = VELDRAN_PATH;
const std::string KvlDumpProgram = KVLDUMP_PATH;
const std::string Kvl2ModProgram = KVL2MOD_PATH;

namespace {

// In the child, before exec: where its standard output goes.
bool DirectOutput(OutputTo output, int capture) {
    switch (output) {
        case OutputTo::Capture:
            return ::dup2(capture, STDOUT_FILENO) >= 0;
        case OutputTo::Closed:
            return ::close(STDOUT_FILENO) == 0;
        case OutputTo::BrokenPipe: {
            int ends[2];
            return ::pipe(ends) == 0 && ::close(ends[0]) == 0 &&
                   ::dup2(ends[1], STDOUT_FILENO) >= 0 && ::close(ends[1]) == 0;
        }
    }
    return false;
}

bool BecomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(NobodyGroup()) == 0 &&
           ::setuid(NobodyUser()) == 0;
}

}  // namespace

void StartProgram(const ProgramStart& start, StartedProgram& started) {
    std::vector<std::string> words = {start.Program};
    words.insert(words.end(), start.Arguments.begin(), start.Arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    const int output = static_cast<int>(started.Output.Target().Handle);
    const int errors = static_cast<int>(started.Errors.Target().Handle);
    started.Pid = ::fork();
    if (started.Pid == 0) {
        // As a shell starts it: default signal handling, and the limit the user set.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = start.FileSizeLimit;
        rlimit memory{};
        ::getrlimit(RLIMIT_AS, &memory);
        memory.rlim_cur = start.AddressSpaceLimit;
        for (const int signal_number : {SIGXFSZ, SIGPIPE, SIGINT, SIGTERM, SIGHUP}) {
            ::signal(signal_number, SIG_DFL);
        }
        if (::chdir(start.Directory.c_str()) != 0 || ::dup2(errors, STDERR_FILENO) < 0 ||
            !DirectOutput(start.Output, output) || ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
            ::setrlimit(RLIMIT_AS, &memory) != 0 || (start.AsNobody && !BecomeNobody())) {
            ::_exit(ChildFailed);
        }
        ::execv(argv[0], argv.data());
        ::_exit(ChildFailed);
    }
    if (started.Pid < 0) {
        throw std::runtime_error("cannot start " + words[0]);
    }
}

ProgramOutput FinishProgram(StartedProgram& started) {
    int status = 0;
    if (::waitpid(started.Pid, &status, 0) != started.Pid) {
        throw std::runtime_error("cannot wait for a program");
    }
    ProgramOutput output;
    output.Code = WIFEXITED(status) ? WEXITSTATUS(status) : SignalBase + WTERMSIG(status);
    output.Output = started.Output.Text();
    output.Errors = started.Errors.Text();
    output.Lines = SplitLines(output.Output);
    return output;
}

ProgramOutput RunProgram(const ProgramStart& start) {
    StartedProgram started;
    StartProgram(start, started);
    return FinishProgram(started);
}

RunOutput RunProgramIn(const fs::path& directory, const std::vector<std::string>& arguments,
                       rlim_t file_size_limit) {
    const ProgramOutput run = RunProgram(
        {.Directory = directory, .Arguments = arguments, .FileSizeLimit = file_size_limit});
    return RunOutput{
        .Code = static_cast<ExitCode>(run.Code), .Console = run.Output, .Lines = run.Lines};
}

Kvl2ModOutput RunKvl2ModProgramIn(const fs::path& directory,
                                  const std::vector<std::string>& arguments,
                                  rlim_t file_size_limit) {
    const ProgramOutput run = RunProgram({.Program = Kvl2ModProgram,
                                          .Directory = directory,
                                          .Arguments = arguments,
                                          .FileSizeLimit = file_size_limit});
    return {.Code = static_cast<Kvl2ModExit>(run.Code),
            .Out = run.Output,
            .Lines = run.Lines,
            .Errors = SplitLines(run.Errors)};
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

void OpenToEveryone(const fs::path& directory) {
    fs::permissions(directory, fs::perms::all);
}

uid_t NobodyUser() {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        throw std::runtime_error("no user nobody");
    }
    return nobody->pw_uid;
}

gid_t NobodyGroup() {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        throw std::runtime_error("no user nobody");
    }
    return nobody->pw_gid;
}
