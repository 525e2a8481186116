// SPDX-License-Identifier: MIT
// What one comparison of a module with a reader's reading of it found, and the one way lines get
// into it. Both readers' comparisons report in these terms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class OracleOutcome : std::uint8_t {
    Compared,    // converted and compared; MismatchCount says how it went
    Refused,     // the converter refuses the file (unknown type, too many patterns)
    NotChecked,  // converted, but the reader cannot read the file, so there is nothing to compare
};

inline constexpr std::size_t MaxListedMismatches = 20;

struct OracleReport {
    OracleOutcome Outcome = OracleOutcome::Compared;
    std::string Reason;               // why the file was refused or not checked
    bool Truncated = false;           // the file ends before the data its header promises
    bool RoundTripIdentical = false;  // the KVL module came back byte for byte (a round trip)
    std::size_t Cells = 0;
    std::size_t Samples = 0;  // samples with a body, compared byte for byte
    std::size_t Texts = 0;    // the title and the sample names, compared as the reader shows them
    std::size_t Renders = 0;  // renders compared sample for sample
    // Cells and texts where the reader hears the round trip differ from the source, each one a
    // loss the report of `veldran -v` names, or the period between two notes taking the lower one.
    std::size_t LossesHeard = 0;
    // Of a round trip: the bytes where kvl2mod's MOD module differs from the source, and those of
    // them that fall in a class veldran -v names (the fifth law).
    std::size_t BytesDiffering = 0;
    std::size_t BytesNamed = 0;
    std::size_t MismatchCount = 0;
    // The first MaxListedMismatches, one line each, naming the file, the place and the field.
    std::vector<std::string> Mismatches;
};

// Adds mismatch lines to a report, each starting with the file's name.
struct Comparison {
    std::string_view Name;
    OracleReport& Report;

    void Problem(const std::string& place, const std::string& what) {
        ++Report.MismatchCount;
        if (Report.Mismatches.size() < MaxListedMismatches) {
            Report.Mismatches.push_back(std::string(Name) + ": " + place + ": " + what);
        }
    }

    void Expect(const std::string& place, const std::string& field, long kvl, long expected,
                const std::string& why = {}) {
        if (kvl != expected) {
            Problem(place, field + ": KVL has " + std::to_string(kvl) + ", expected " +
                               std::to_string(expected) + (why.empty() ? "" : " (" + why + ")"));
        }
    }
};

inline std::string CellPlace(std::size_t pattern, std::size_t row, std::size_t channel) {
    return "pattern " + std::to_string(pattern) + " row " + std::to_string(row) + " channel " +
           std::to_string(channel);
}

inline std::string SamplePlace(std::size_t slot) {
    return "sample " + std::to_string(slot + 1);
}
