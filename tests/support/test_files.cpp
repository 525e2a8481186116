#include "tests/support/test_files.h"

#include <stdio.h>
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

RunOutput RunIn(const fs::path& directory, const std::vector<std::string>& arguments) {
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    std::FILE* capture = std::tmpfile();
    if (capture == nullptr) {
        throw std::runtime_error("tmpfile failed");
    }
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const ExitCode code = RunConverter(views, Console{.Fd = ::fileno(capture)});
    fs::current_path(previous);

    RunOutput output{.Code = code, .Console = {}, .Lines = {}};
    std::rewind(capture);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, capture)) > 0) {
        output.Console.append(buffer, got);
    }
    std::fclose(capture);
    std::istringstream lines(output.Console);
    for (std::string line; std::getline(lines, line);) {
        output.Lines.push_back(line);
    }
    return output;
}
