// SPDX-License-Identifier: MIT
#include "cli/report_text.h"

namespace {

// Lays out a verbose run's report: the summary line comes first, the loss items follow in the
// order the report holds them, and JoinLines ends each with a newline. A conversion without losses
// gives a single line.
constexpr std::string_view LossIndent = "  ";

}  // namespace

std::string ReportText(std::string_view source, std::string_view target,
                       const ConversionReport& report) {
    std::vector<std::string> lines{std::string(source) + " -> " + std::string(target) + ": " +
                                   SummaryText(report.Way, report.Song)};
    for (const LossItem& item : report.Losses) {
        lines.push_back(std::string(LossIndent) + item.Text);
    }
    return JoinLines(lines);
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}
