// SPDX-License-Identifier: MIT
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

#include "song/song_model.h"
#include "util/text_field.h"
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

enum class Direction : std::uint8_t { ModToKvl, KvlToMod };

// The song of a conversion that came off, in numbers: what a summary says, and the library's
// callers read field by field.
struct SongFacts {
    std::uint16_t Channels = 0;
    std::size_t PatternsRead = 0;     // MOD: those the order list names; KVL: those stored
    std::size_t PatternsWritten = 0;  // those the target holds
    std::size_t Samples = 0;          // the slots with a body
    std::size_t SongLength = 0;       // the order list's positions up to its end marker
    std::uint64_t TargetBytes = 0;
    Text Title;
};

struct ConversionReport {
    Direction Way = Direction::ModToKvl;
    ConversionStatus Status = ConversionStatus::Converted;
    // The refusal as the program says it, without the program's name and the source's: veldran
    // prints it as it is ("Unknown module type", "Not enough memory."), kvl2mod after the
    // source's name ("is not a sound KVL module: ..."; its words for memory that ran out come
    // before the name: KvlToModMemory).
    std::string Message;
    // What the refusal found, in words that any caller may put after words of its own ("65 used,
    // at most 64 fit with 4 channels"; a KVL reader's reason); empty where the status says all.
    std::string Reason;
    // A MOD source that ends before its header says it does: its missing data are silence.
    bool Truncated = false;
    SongFacts Song;                // when converted
    std::vector<LossItem> Losses;  // only when asked for

    bool Converted() const { return Status == ConversionStatus::Converted; }
};

// The facts of `model` as a conversion leaves it: `read` and `written` patterns as the direction
// counts them, and the target's bytes.
SongFacts FactsOf(const SongModel& model, std::size_t read, std::size_t written,
                  std::uint64_t target_bytes);

// A report of a conversion that did not come off: the programs' message, and its reason alone.
ConversionReport Refused(Direction way, ConversionStatus status, std::string message,
                         std::string reason = {});

// What follows "SOURCE -> TARGET: " in a verbose report, each direction counting the patterns
// its way: "4 channels, 3 of 3 patterns stored, 3 samples, 9757 bytes" (MOD to KVL), "4
// channels, 3 patterns, 3 samples, 7644 bytes" (KVL to MOD).
std::string SummaryText(Direction way, const SongFacts& song);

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
