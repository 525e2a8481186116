// SPDX-License-Identifier: MIT
// What the folder command prints of a collection: a line per file with each reader's part, the
// mismatches under it, each named with the reader that found it, and a summary per reader.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/oracle/oracle_report.h"

struct ReaderTotals {
    std::string Name;
    bool ReadsSamples = false;  // compares sample bytes (libxmp), else the texts (libopenmpt)
    std::size_t Cells = 0, Samples = 0, Texts = 0, Renders = 0, LossesHeard = 0, Mismatches = 0,
                NotChecked = 0;
};

struct CollectionReport {
    bool RoundTrip = false;
    std::vector<ReaderTotals> Readers;  // in the order of each file's reports
    std::size_t Files = 0, Refused = 0, Unreadable = 0;
    std::size_t Identical = 0;  // round trips that gave back the KVL module
    // Bytes where the round trips' MOD modules differ from the sources, and those veldran -v names.
    std::size_t BytesDiffering = 0, BytesNamed = 0;

    // The lines of one file, from each reader's report of it in the order of Readers.
    std::vector<std::string> FileLines(const std::string& name,
                                       const std::vector<OracleReport>& reports);
    std::string UnreadableLine(const std::string& name);
    std::vector<std::string> SummaryLines() const;

    std::size_t Mismatches() const;
    std::size_t NotChecked() const;  // by some reader, or not read at all
};
