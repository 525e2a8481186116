// The conversion report of a verbose run: a tally of what the source used that a KVL module
// cannot keep, taken from the raw source before it is translated, and the lines that say it.
// Nothing here runs unless a report was asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/mod_layout.h"

inline constexpr std::size_t SubCommandCount = 16;

struct LossTally {
    std::uint32_t Panning = 0;  // cells with effect 8: dropped
    // Cells with effect 14, dropped, by sub-command (the high nibble of the parameter).
    std::array<std::uint32_t, SubCommandCount> Extended{};
    std::uint32_t BreakRows = 0;          // pattern breaks (effect 13) to a row other than 0
    std::uint32_t LoudVolumes = 0;        // set volumes (effect 12) with a parameter above 64
    std::uint32_t PeriodsAboveTable = 0;  // periods above the table's first entry: no note
    std::uint32_t Finetunes = 0;          // samples with a body and a non-zero finetune
    std::uint32_t LoopsPastEnd = 0;  // samples with a body and a loop from at or beyond its end
};

// Tallies whole source cells as the file holds them (big-endian), before their translation.
void TallyCells(LossTally& tally, std::span<const std::uint8_t> cells);

// Tallies the 31 sample headers of a source header. Only samples with a body count: what an
// empty slot carries cannot be heard either way.
void TallySampleHeaders(LossTally& tally,
                        std::span<const std::uint8_t, ModLayout::HeaderSize> header);

struct ConversionSummary {
    std::string_view Source;
    std::string_view Target;
    std::uint16_t Channels = 0;
    std::size_t PatternsRead = 0;
    std::size_t PatternsStored = 0;
    std::size_t Samples = 0;  // slots with a non-zero length
    std::uint64_t Bytes = 0;  // the target's size
};

// The summary line, then one line for each kind of loss the tally holds, none for the others.
std::vector<std::string> ReportLines(const ConversionSummary& summary, const LossTally& tally);
