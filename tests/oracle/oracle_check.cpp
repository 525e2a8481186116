// SPDX-License-Identifier: MIT
// Checks a collection with two independent MOD readers: converts every module in the folders
// given with the converter and compares each result with libxmp's and with libopenmpt's reading
// of the same file. One line per file, with each reader's part, and the mismatches under it, each
// named with the reader that found it; then
//   N files
//   libxmp: M cells, K samples checked, J mismatches
//   libopenmpt: M cells, T texts checked, J mismatches
// With --round-trip, each module goes the way back too, MOD to KVL to MOD: veldran must give
// back its KVL module byte for byte from kvl2mod's MOD module, and each reader must read that
// MOD module as the source but for what the KVL module loses, and play it to the same sound when
// nothing is lost; and kvl2mod's MOD module may differ from the source only in bytes that
// veldran -v names, with their counts (the fifth law). The summary is then
//   N files: I round trips identical
//   the way back: D bytes differ from the sources, D of them named by veldran -v
//   libxmp: M cells, K samples, R renders checked, L losses heard, J mismatches
//   libopenmpt: M cells, T texts, R renders checked, L losses heard, J mismatches
//
//   oracle_check [--round-trip] DIR|FILE...
//
// In a folder, every regular file whose name ends in ".mod" or starts with "mod." (the Amiga
// habit), in any case, is checked, in all subfolders; a file named on the command line is
// checked whatever its name. Exit code: 0 when every file converted agrees with both readers or
// was refused by the converter, 1 on any mismatch, 2 on a wrong command line or unreadable
// folder, 3 when there was no mismatch but a reader could not read some converted file.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "tests/oracle/collection_report.h"
#include "tests/oracle/openmpt_compare.h"
#include "tests/oracle/oracle_compare.h"

namespace fs = std::filesystem;

namespace {

enum Exit : int {
    AllAgree = 0,
    Mismatches = 1,
    Usage = 2,
    SomeNotChecked = 3,
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool LooksLikeModule(const fs::path& path) {
    const std::string name = Lower(path.filename().string());
    return (name.size() > 4 && name.ends_with(".mod")) ||
           (name.size() > 4 && name.starts_with("mod."));
}

// The files to check, sorted; false when a path cannot be walked.
bool Collect(const std::vector<std::string>& paths, std::vector<fs::path>& files) {
    for (const std::string& argument : paths) {
        std::error_code error;
        const fs::path path(argument);
        if (fs::is_regular_file(path, error)) {
            files.push_back(path);
            continue;
        }
        if (!fs::is_directory(path, error)) {
            std::cerr << "oracle_check: " << argument << ": not a folder or file\n";
            return false;
        }
        fs::recursive_directory_iterator it(path, error), end;
        for (; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error) && LooksLikeModule(it->path())) {
                files.push_back(it->path());
            }
        }
        if (error) {
            std::cerr << "oracle_check: " << argument << ": " << error.message() << "\n";
            return false;
        }
    }
    std::sort(files.begin(), files.end());
    return true;
}

bool ReadWhole(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

using Check = OracleReport (*)(std::string_view name, std::span<const std::uint8_t> source);

// The two readers, each with its check one way and its check of the round trip.
struct Reader {
    const char* Name;
    bool ReadsSamples;
    Check OneWay;
    Check RoundTrip;
};

constexpr Reader Readers[] = {
    {"libxmp", true, CheckModule, CheckRoundTrip},
    {"libopenmpt", false, CheckModuleWithOpenmpt, CheckRoundTripWithOpenmpt},
};

void Print(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::cout << line << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool round_trip = !arguments.empty() && arguments[0] == "--round-trip";
    if (round_trip) {
        arguments.erase(arguments.begin());
    }
    if (arguments.empty()) {
        std::cerr << "Usage: oracle_check [--round-trip] DIR|FILE...\n";
        return Usage;
    }
    std::vector<fs::path> files;
    if (!Collect(arguments, files)) {
        return Usage;
    }
    CollectionReport report{.RoundTrip = round_trip, .Readers = {}};
    for (const Reader& reader : Readers) {
        report.Readers.push_back({.Name = reader.Name, .ReadsSamples = reader.ReadsSamples});
    }
    for (const fs::path& file : files) {
        const std::string name = file.string();
        std::vector<std::uint8_t> bytes;
        if (!ReadWhole(file, bytes)) {
            Print({report.UnreadableLine(name)});
            continue;
        }
        std::vector<OracleReport> reports;
        for (const Reader& reader : Readers) {
            reports.push_back(round_trip ? reader.RoundTrip(name, bytes)
                                         : reader.OneWay(name, bytes));
        }
        Print(report.FileLines(name, reports));
    }
    Print(report.SummaryLines());
    if (report.Mismatches() > 0) {
        return Mismatches;
    }
    return report.NotChecked() > 0 ? SomeNotChecked : AllAgree;
}
