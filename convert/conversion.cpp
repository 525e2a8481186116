// SPDX-License-Identifier: MIT
#include "convert/conversion.h"

#include <algorithm>

#include "util/counted_text.h"

// Puts the outcome of a conversion into the numbers and words that both directions share. FactsOf
// gathers the song's numbers and SummaryText words them, while Refused makes a report whose song
// and losses stay empty. AddLossItem turns a count into a line of the report. The song length is
// the index of the first end marker: a marker at index 3 gives 3, and an order list without one
// counts in full.
SongFacts FactsOf(const SongModel& model, std::size_t read, std::size_t written,
                  std::uint64_t target_bytes) {
    const auto end = std::find(model.Orders.begin(), model.Orders.end(), OrderEndMarker);
    return {.Channels = model.ChannelCount,
            .PatternsRead = read,
            .PatternsWritten = written,
            .Samples = SamplesWithBodies(model),
            .SongLength = static_cast<std::size_t>(end - model.Orders.begin()),
            .TargetBytes = target_bytes,
            .Title = model.Title};
}

ConversionReport Refused(Direction way, ConversionStatus status, std::string message,
                         std::string reason) {
    ConversionReport report;
    report.Way = way;
    report.Status = status;
    report.Message = std::move(message);
    report.Reason = std::move(reason);
    return report;
}

std::string SummaryText(Direction way, const SongFacts& song) {
    // Only MOD to KVL names both counts, as in "2 of 3 patterns stored"; the other way gives the
    // written count alone.
    const std::string patterns = way == Direction::ModToKvl
                                     ? std::to_string(song.PatternsWritten) + " of " +
                                           Plural(song.PatternsRead, "pattern", "patterns") +
                                           " stored"
                                     : Plural(song.PatternsWritten, "pattern", "patterns");
    return std::to_string(song.Channels) + " channels, " + patterns + ", " +
           Plural(song.Samples, "sample", "samples") + ", " + std::to_string(song.TargetBytes) +
           " bytes";
}

void AddLossItem(std::vector<LossItem>& items, LossKind kind, std::size_t count,
                 std::string_view one, std::string_view many, std::string_view detail) {
    // Callers may pass any tally without a check of their own, as a zero leaves no line.
    if (count != 0) {
        items.push_back({.Kind = kind,
                         .Count = static_cast<std::uint32_t>(count),
                         .Text = Plural(count, one, many) + std::string(detail)});
    }
}
