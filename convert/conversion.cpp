#include "convert/conversion.h"

#include "util/counted_text.h"

ConversionReport Refused(ConversionStatus status, std::string message) {
    ConversionReport report;
    report.Status = status;
    report.Message = std::move(message);
    return report;
}

std::string SummaryText(std::uint16_t channels, const std::string& patterns, std::size_t samples,
                        std::uint64_t bytes) {
    return std::to_string(channels) + " channels, " + patterns + ", " +
           Plural(samples, "sample", "samples") + ", " + std::to_string(bytes) + " bytes";
}

void AddLossItem(std::vector<LossItem>& items, LossKind kind, std::size_t count,
                 std::string_view one, std::string_view many, std::string_view detail) {
    if (count != 0) {
        items.push_back({.Kind = kind,
                         .Count = static_cast<std::uint32_t>(count),
                         .Text = Plural(count, one, many) + std::string(detail)});
    }
}
