#include "cli/report_text.h"

namespace {

constexpr std::string_view LossIndent = "  ";

}  // namespace

std::string SummaryLine(const ConversionSummary& summary) {
    return std::string(summary.Source) + " -> " + std::string(summary.Target) + ": " +
           std::to_string(summary.Channels) + " channels, " + summary.Patterns + ", " +
           Plural(summary.Samples, "sample", "samples") + ", " + std::to_string(summary.Bytes) +
           " bytes";
}

void AddLossLine(std::vector<std::string>& lines, std::size_t count, std::string_view one,
                 std::string_view many, std::string_view detail) {
    if (count != 0) {
        lines.push_back(std::string(LossIndent) + Plural(count, one, many) + std::string(detail));
    }
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}
