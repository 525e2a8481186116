// What a conversion says of itself, in either direction: whether it came off, the refusal as the
// programs word it, the warning of a short source, the summary of the song, and one item for each
// kind of loss. The programs print these; the library hands them to its callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "veldran.h"

enum class ConversionStatus : std::uint8_t {
    Converted,
    NotAModule,   // MOD: not of a known layout; KVL: not a sound KVL module
    DoesNotFit,   // the song does not fit the target format
    OutOfMemory,  // a block the conversion needs cannot be had
};

// Every kind of loss either way, each with the number of the library's interface (veldran.h), the
// one place where the kinds are listed and numbered.
using LossKind = veldran_loss_kind;

// One line of a verbose report after the summary, without its indentation.
struct LossItem {
    LossKind Kind;
    std::uint32_t Count = 0;  // how many of that kind; for a song length, the length; for a
                              // restart position, the position
    std::string Text;         // "3 panning effects (8xx) dropped"
};

struct ConversionReport {
    ConversionStatus Status = ConversionStatus::Converted;
    // The refusal as the program says it, without the program's name and the source's: veldran
    // prints it as it is ("Unknown module type", "Not enough memory."), kvl2mod after the
    // source's name ("is not a sound KVL module: ..."; its words for memory that ran out come
    // before the name: KvlToModMemory).
    std::string Message;
    // A short MOD source: "Warning: source file is truncated, missing data filled with silence."
    std::string Warning;
    // What follows "SOURCE -> TARGET: " in a verbose report: "4 channels, 3 of 3 patterns stored,
    // 3 samples, 9757 bytes".
    std::string Summary;
    std::vector<LossItem> Losses;  // only when asked for
    std::uint64_t TargetBytes = 0;

    bool Converted() const { return Status == ConversionStatus::Converted; }
};

// A report of a conversion that did not come off.
ConversionReport Refused(ConversionStatus status, std::string message);

// A summary: the channels, the patterns as each direction counts them ("3 patterns"), the samples
// and the target's bytes.
std::string SummaryText(std::uint16_t channels, const std::string& patterns, std::size_t samples,
                        std::uint64_t bytes);

// Adds an item of `kind` with the text "N <one or many><detail>", unless `count` is 0.
void AddLossItem(std::vector<LossItem>& items, LossKind kind, std::size_t count,
                 std::string_view one, std::string_view many, std::string_view detail = {});

// A kind of loss whose line is "N <one or many>": its kind, its count in a tally, and its words
// for one and for many. Each report lists such lines in tables, in the order it prints them.
template <typename Tally>
struct LossLine {
    LossKind Kind;
    std::uint32_t Tally::*Count;
    std::string_view One;
    std::string_view Many;
};

template <typename Tally>
void AddLossLines(std::vector<LossItem>& items, const Tally& tally,
                  std::span<const LossLine<Tally>> lines) {
    for (const LossLine<Tally>& line : lines) {
        AddLossItem(items, line.Kind, tally.*line.Count, line.One, line.Many);
    }
}
