// SPDX-License-Identifier: MIT
#include "tests/support/test_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "util/host_rules.h"

namespace fs = std::filesystem;

namespace {

// Gives the tests their temporary directories, whole-file reads and writes, UTF-8 names and line
// splitting, and runs the converters in two ways. RunIn and RunKvl2ModIn call the converter inside
// the test process, after moving that process to the wanted directory, and read the scratch files
// that stood in for its console. The other runs go through RunProgram, which starts a real process
// and waits for it. Both ways fill the same result types, so a test can compare them. The working
// directory belongs to the whole process, so the in-process runs must not overlap.
constexpr int TempDirAttempts = 100;

}  // namespace

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < TempDirAttempts; ++attempt) {
        std::ostringstream name;
        name << "veldran-test-" << std::hex << random();
        const fs::path path = fs::temp_directory_path() / name.str();
        // create_directory makes it or finds it there: only a new one is ours.
        if (fs::create_directory(path)) {
            // Set only once the directory exists and is new, because the destructor removes
            // whatever Path names.
            Path = path;
            return;
        }
    }
    throw std::runtime_error("no temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // What a test made unwritable (a directory, or on Windows a read-only file) must be opened up
    // again to be removed.
    for (auto it = fs::recursive_directory_iterator(Path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Symbolic links are passed over: setting permissions follows a link, and would change a
        // target that may lie outside this directory.
        if (!it->is_symlink(ignored) &&
            (it->is_directory(ignored) || it->is_regular_file(ignored))) {
            // The iterator enters a directory on the increment after this step, so one opened up
            // here can still be walked.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    // The overload with an error code keeps a failed removal from throwing out of a destructor.
    fs::remove_all(Path, ignored);
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + Utf8Name(path));
    }
}

std::optional<Bytes> ReadFile(const fs::path& path) {
    std::error_code error;
    // A missing path or a directory gives nullopt, while an empty file gives an empty vector, so
    // callers can tell them apart.
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path PathFromUtf8(std::string_view name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string Utf8Name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

std::string ReadmeBlockAfter(const std::string& intro) {
    const Bytes readme = ReadFile(fs::path(VELDRAN_SOURCE_DIR) / "README.md").value_or(Bytes{});
    const std::string text(readme.begin(), readme.end());
    const auto start = text.find(intro);
    // The search starts behind the intro, so a fence within the intro is not taken for the end.
    // With an intro of 10 bytes found at 100 and the fence at 150, the result is the 40 bytes from
    // 110.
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
            names.push_back(Utf8Name(entry.path().filename()));
        }
    }
    // Directory iteration has no fixed order, so sorting makes the result comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline has taken the "\n" already. The "\r" goes only where it belongs to the host's
        // line end; elsewhere it stays in the line, where a test can see it.
        if (HostLineEnd == "\r\n" && line.ends_with('\r')) {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::string HostLines(std::string_view text) {
    std::string host;
    for (const char c : text) {
        if (c == '\n') {
            host += HostLineEnd;
        } else {
            host += c;
        }
    }
    return host;
}

RunOutput RunIn(const fs::path& directory, const std::vector<std::string>& arguments,
                Launch launch) {
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    const ConsoleCapture capture;
    // The views point into `arguments`, which outlives the call.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const ConverterExit code = RunVeldran(views, capture.Target(), launch);
    fs::current_path(previous);

    const std::string console = capture.Text();
    return RunOutput{.Code = code, .Console = console, .Lines = SplitLines(console)};
}

Kvl2ModOutput RunKvl2ModIn(const fs::path& directory, const std::vector<std::string>& arguments,
                           Launch launch) {
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    // Two scratch files, so that a message sent to the wrong stream shows up in the wrong field.
    const ConsoleCapture out, errors;
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const ConverterExit code = RunKvl2Mod(views, out.Target(), errors.Target(), launch);
    fs::current_path(previous);

    const std::string text = out.Text();
    return {
        .Code = code, .Out = text, .Lines = SplitLines(text), .Errors = SplitLines(errors.Text())};
}

// Absolute, so that a run from another directory finds them; on Windows this also gives the
// build's path its drive.
const std::string VeldranProgram = Utf8Name(fs::absolute(VELDRAN_PATH));
const std::string KvlDumpProgram = Utf8Name(fs::absolute(KVLDUMP_PATH));
const std::string Kvl2ModProgram = Utf8Name(fs::absolute(KVL2MOD_PATH));

ProgramOutput RunProgram(const ProgramStart& start) {
    StartedProgram started;
    StartProgram(start, started);
    return FinishProgram(started);
}

RunOutput RunProgramIn(const fs::path& directory, const std::vector<std::string>& arguments,
                       std::uint64_t file_size_limit) {
    const ProgramOutput run = RunProgram(
        {.Directory = directory, .Arguments = arguments, .FileSizeLimit = file_size_limit});
    // The code is cast as it comes, so it can also be 127 for a program that did not start, or 128
    // + 9 = 137 for one ended by signal 9. Standard error is not passed on here.
    return RunOutput{
        .Code = static_cast<ConverterExit>(run.Code), .Console = run.Output, .Lines = run.Lines};
}

Kvl2ModOutput RunKvl2ModProgramIn(const fs::path& directory,
                                  const std::vector<std::string>& arguments,
                                  std::uint64_t file_size_limit) {
    const ProgramOutput run = RunProgram({.Program = Kvl2ModProgram,
                                          .Directory = directory,
                                          .Arguments = arguments,
                                          .FileSizeLimit = file_size_limit});
    return {.Code = static_cast<ConverterExit>(run.Code),
            .Out = run.Output,
            .Lines = run.Lines,
            .Errors = SplitLines(run.Errors)};
}
