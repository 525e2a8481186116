// Checks a collection: converts every module in the folders given with the converter and
// compares each result with libxmp's reading of the same file. One line per file, then
//   N files, M cells, K samples checked, J mismatches
// With --round-trip, each module goes the way back too, MOD to KVL to MOD: veldran must give
// back its KVL module byte for byte from kvl2mod's MOD module, and libxmp must read that MOD
// module as the source but for what the KVL module loses. The summary is then
//   N files: I round trips identical, M cells, K samples checked, J mismatches
//
//   oracle_check [--round-trip] DIR|FILE...
//
// In a folder, every regular file whose name ends in ".mod" or starts with "mod." (the Amiga
// habit), in any case, is checked, in all subfolders; a file named on the command line is
// checked whatever its name. Exit code: 0 when every file converted agrees with libxmp or was
// refused by the converter, 1 on any mismatch, 2 on a wrong command line or unreadable
// folder, 3 when there was no mismatch but libxmp could not read some converted file.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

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

std::string Count(std::size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

struct Totals {
    std::size_t Files = 0, Cells = 0, Samples = 0, Mismatches = 0, Refused = 0, NotChecked = 0;
    std::size_t Identical = 0;  // round trips that gave back the KVL module
};

void PrintReport(const std::string& name, const OracleReport& report, Totals& totals) {
    const std::string truncated = report.Truncated ? " (the file is cut short)" : "";
    totals.Identical += report.RoundTripIdentical ? 1 : 0;
    switch (report.Outcome) {
        case OracleOutcome::Refused:
            ++totals.Refused;
            std::cout << name << ": refused: " << report.Reason << "\n";
            return;
        case OracleOutcome::NotChecked:
            ++totals.NotChecked;
            std::cout << name << ": not checked: " << report.Reason << truncated << "\n";
            return;
        case OracleOutcome::Compared:
            break;
    }
    totals.Cells += report.Cells;
    totals.Samples += report.Samples;
    totals.Mismatches += report.MismatchCount;
    if (report.MismatchCount == 0) {
        std::cout << name << ": ok, " << Count(report.Cells, "cell") << ", "
                  << Count(report.Samples, "sample") << truncated << "\n";
        return;
    }
    std::cout << name << ": " << Count(report.MismatchCount, "mismatch") << truncated << "\n";
    for (const std::string& line : report.Mismatches) {
        std::cout << "  " << line << "\n";
    }
    if (report.MismatchCount > report.Mismatches.size()) {
        std::cout << "  ... and " << report.MismatchCount - report.Mismatches.size() << " more\n";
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
    Totals totals;
    for (const fs::path& file : files) {
        ++totals.Files;
        std::vector<std::uint8_t> bytes;
        if (!ReadWhole(file, bytes)) {
            ++totals.NotChecked;
            std::cout << file.string() << ": not checked: cannot be read\n";
            continue;
        }
        const std::string name = file.string();
        PrintReport(name, round_trip ? CheckRoundTrip(name, bytes) : CheckModule(name, bytes),
                    totals);
    }
    if (totals.Refused > 0 || totals.NotChecked > 0) {
        std::cout << totals.Refused << " refused by the converter, " << totals.NotChecked
                  << " not checked\n";
    }
    if (round_trip) {
        std::cout << totals.Files << " files: " << totals.Identical << " round trips identical, "
                  << totals.Cells << " cells, " << totals.Samples << " samples checked, "
                  << totals.Mismatches << " mismatches\n";
    } else {
        std::cout << totals.Files << " files, " << totals.Cells << " cells, " << totals.Samples
                  << " samples checked, " << totals.Mismatches << " mismatches\n";
    }
    if (totals.Mismatches > 0) {
        return Mismatches;
    }
    return totals.NotChecked > 0 ? SomeNotChecked : AllAgree;
}
