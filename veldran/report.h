// The report of a verbose conversion: a summary line, then one line for each kind of loss the
// song has, none for the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mod/mod_losses.h"

struct ConversionSummary {
    std::string_view Source;  // as shown: names already made safe to print
    std::string_view Target;
    std::uint16_t Channels = 0;
    std::size_t PatternsRead = 0;
    std::size_t PatternsStored = 0;
    std::size_t Samples = 0;  // slots with a non-zero length
    std::uint64_t Bytes = 0;  // the target's size
};

std::vector<std::string> ReportLines(const ConversionSummary& summary, const LossTally& tally);
