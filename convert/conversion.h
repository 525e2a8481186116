// What a conversion says of itself, in either direction: whether it came off, the refusal as the
// programs word it, the warning of a short source, the summary of the song, and one item for each
// kind of loss. The programs print these; the library hands them to its callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class ConversionStatus : std::uint8_t {
    Converted,
    NotAModule,   // MOD: not of a known layout; KVL: not a sound KVL module
    DoesNotFit,   // the song does not fit the target format
    OutOfMemory,  // a block the conversion needs cannot be had
};

// Every kind of loss either way, each with a number of its own that the library's callers may
// keep: new kinds are added at the end, none is renumbered.
enum class LossKind : std::uint8_t {
    // MOD to KVL
    PanningDropped = 1,
    ExtendedDropped,
    BreakRowsDropped,
    LoudVolumesLimited,
    PeriodsAboveTable,
    FinetunesIgnored,
    LoopsPastEnd,
    LongSongLength,
    // KVL to MOD
    UnfixedHeaderBytes,
    TitlesCut,
    NamesCut,
    SlotsAbove31,
    SlotFields,
    OddLengths,
    LoopsMoved,
    NoEndMarker,
    EntriesFrom128,
    EntriesOutOfRange,
    PatternsUnnamed,
    NotesWithoutPeriod,
    VolumesAbove64,
    VolumesBesideEffects,
    UnusedCodes,
    EffectsHeldAsNone,
    // MOD to KVL, added after the first kinds, whose numbers stay
    RestartPosition,
    TextsAfterNul,
    // KVL to MOD, added after those
    LoopsGrownPastEnd,
};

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
