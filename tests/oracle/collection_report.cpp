// SPDX-License-Identifier: MIT
#include "tests/oracle/collection_report.h"

namespace {

// Turns the reports on each file of a collection into printed lines and keeps running totals for
// the summary. FileLines and UnreadableLine change the counters as they build their text, so a
// file goes through one of them, once. SummaryLines, Mismatches and NotChecked only read what has
// added up and make sense after the last file. Readers must be filled before the first file, since
// reports are matched to readers by position.
std::string Count(std::size_t n, const std::string& thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// What a reader compared of one file: its cells, its samples or texts and, of a round trip, the
// renders.
std::string Compared(const ReaderTotals& reader, const OracleReport& report, bool round_trip) {
    std::string what =
        Count(report.Cells, "cell") + ", " +
        (reader.ReadsSamples ? Count(report.Samples, "sample") : Count(report.Texts, "text"));
    return what + (round_trip ? ", " + Count(report.Renders, "render") : "");
}

// Reached only for a report that was neither refused nor left unchecked, so these sums cover
// compared files alone. It adds MismatchCount, not the size of the list, which can be shorter.
void Add(ReaderTotals& reader, const OracleReport& report) {
    reader.Cells += report.Cells;
    reader.Samples += report.Samples;
    reader.Texts += report.Texts;
    reader.Renders += report.Renders;
    reader.LossesHeard += report.LossesHeard;
    reader.Mismatches += report.MismatchCount;
}

}  // namespace

// Needs at least one report, and one for each entry of Readers; neither is checked here.
std::vector<std::string> CollectionReport::FileLines(const std::string& name,
                                                     const std::vector<OracleReport>& reports) {
    ++Files;
    // A refusal is read from the first report and ends the file before any reader's totals change,
    // so it shows in Refused but not in NotChecked().
    if (reports.front().Outcome == OracleOutcome::Refused) {
        ++Refused;
        return {name + ": refused: " + reports.front().Reason};
    }
    // These figures describe the file, not a reader, so they are taken once, from the first
    // report, however many readers there are.
    Identical += reports.front().RoundTripIdentical ? 1 : 0;
    BytesDiffering += reports.front().BytesDiffering;
    BytesNamed += reports.front().BytesNamed;
    std::string line = name + ":";
    for (std::size_t r = 0; r < Readers.size(); ++r) {
        ReaderTotals& reader = Readers[r];
        const OracleReport& report = reports[r];
        line += (r == 0 ? " " : "; ") + reader.Name;
        if (report.Outcome == OracleOutcome::NotChecked) {
            ++reader.NotChecked;
            line += " not checked: " + report.Reason;
            // Skips Add, so an unchecked file leaves the reader's cell and mismatch totals alone.
            continue;
        }
        Add(reader, report);
        line += report.MismatchCount == 0
                    ? " ok, " + Compared(reader, report, RoundTrip)
                    : " disagrees: " + Count(report.MismatchCount, "mismatch");
    }
    std::vector<std::string> lines{line +
                                   (reports.front().Truncated ? " (the file is cut short)" : "")};
    // A second pass, because the line above joins all readers and the mismatches go below it.
    for (std::size_t r = 0; r < Readers.size(); ++r) {
        const OracleReport& report = reports[r];
        for (const std::string& mismatch : report.Mismatches) {
            lines.push_back("  " + Readers[r].Name + ": " + mismatch);
        }
        // With 12 mismatches counted and 10 listed, this adds "... and 2 more".
        if (report.MismatchCount > report.Mismatches.size()) {
            lines.push_back("  " + Readers[r].Name + ": ... and " +
                            std::to_string(report.MismatchCount - report.Mismatches.size()) +
                            " more");
        }
    }
    return lines;
}

// Touches no reader's totals; NotChecked() picks the file up through Unreadable.
std::string CollectionReport::UnreadableLine(const std::string& name) {
    ++Files;
    ++Unreadable;
    return name + ": not checked: cannot be read";
}

std::vector<std::string> CollectionReport::SummaryLines() const {
    std::vector<std::string> lines;
    if (Refused > 0) {
        lines.push_back(std::to_string(Refused) + " refused by the converter");
    }
    if (Unreadable > 0) {
        lines.push_back(std::to_string(Unreadable) + " cannot be read");
    }
    lines.push_back(std::to_string(Files) + " files" +
                    (RoundTrip ? ": " + std::to_string(Identical) + " round trips identical" : ""));
    if (RoundTrip) {
        lines.push_back("the way back: " + Count(BytesDiffering, "byte") +
                        " differ from the sources, " + std::to_string(BytesNamed) +
                        " of them named by veldran -v");
    }
    for (const ReaderTotals& reader : Readers) {
        std::string line = reader.Name + ": " + std::to_string(reader.Cells) + " cells, " +
                           (reader.ReadsSamples ? std::to_string(reader.Samples) + " samples"
                                                : std::to_string(reader.Texts) + " texts");
        line += RoundTrip ? ", " + std::to_string(reader.Renders) + " renders checked, " +
                                std::to_string(reader.LossesHeard) + " losses heard"
                          : " checked";
        line += ", " + std::to_string(reader.Mismatches) + " mismatches";
        if (reader.NotChecked > 0) {
            line += ", " + std::to_string(reader.NotChecked) + " not checked";
        }
        lines.push_back(line);
    }
    return lines;
}

// Sums over readers, so one cell that two readers dispute counts twice.
std::size_t CollectionReport::Mismatches() const {
    std::size_t mismatches = 0;
    for (const ReaderTotals& reader : Readers) {
        mismatches += reader.Mismatches;
    }
    return mismatches;
}

// One unreadable file and one file that two readers skipped give 1 + 2 = 3.
std::size_t CollectionReport::NotChecked() const {
    std::size_t not_checked = Unreadable;
    for (const ReaderTotals& reader : Readers) {
        not_checked += reader.NotChecked;
    }
    return not_checked;
}
