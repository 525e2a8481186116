// The pieces the programs' verbose reports are made of: the summary line, one indented line per
// kind of loss, and the whole report as one text for one write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/counted_text.h"

// What the first line of a report says of a conversion. The names are as shown: already made
// safe to print.
struct ConversionSummary {
    std::string_view Source;
    std::string_view Target;
    std::uint16_t Channels = 0;
    std::string Patterns;     // "3 patterns", "3 of 3 patterns stored"
    std::size_t Samples = 0;  // slots with a non-zero length
    std::uint64_t Bytes = 0;  // the target's size
};

// "song.mod -> song.KVL: 4 channels, 3 of 3 patterns stored, 3 samples, 9757 bytes".
std::string SummaryLine(const ConversionSummary& summary);

// Adds "  N <one or many><detail>" to `lines`, unless `count` is 0.
void AddLossLine(std::vector<std::string>& lines, std::size_t count, std::string_view one,
                 std::string_view many, std::string_view detail = {});

// The lines, each ended by '\n', so that a report goes out with one write and runs side by side
// on one console keep their lines together.
std::string JoinLines(const std::vector<std::string>& lines);
