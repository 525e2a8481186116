/*
 * Turns the counts of a finished conversion into lines of text, with a summary first and the
 * losses after it. Most kinds of loss are rows in two constant tables, each row pairing a field of
 * the tally with its wording, and one loop hands them on to AddLossLine. Two kinds are handled
 * outside the tables: the header bytes, whose count is not part of the tally, and the order
 * entries out of range, whose wording depends on the channel count. Static assertions tie some of
 * the numbers in the wording to the constants they repeat.
 */
#include "kvl2mod/report.h"

#include <span>

#include "cli/report_text.h"
#include "mod/mod_layout.h"
#include "song/song_model.h"

namespace {

// The texts are literals and can't take in the constants, so a changed width has to stop the build
// here until the wording follows.
static_assert(ModLayout::TitleSize == 20 && ModLayout::NameSize == 22,
              "the report's wording names the MOD text fields' widths");
static_assert(ModLayout::SampleCount == 31 && ModLayout::OrderCount == 128,
              "the report's wording names the MOD module's slots and positions");
// The SlotFields lines below repeat this number.
static_assert(DefaultSlotWord == 8448, "the report's wording names an empty slot's slot word");

// Source is made a string first so that the + operators after it join strings. Channels and bytes
// have no singular form, since a valid channel count is 4, 6 or 8 and a module file is longer than
// one byte.
std::string SummaryLine(const Kvl2ModSummary& summary) {
    return std::string(summary.Source) + " -> " + std::string(summary.Target) + ": " +
           std::to_string(summary.Channels) + " channels, " +
           Plural(summary.Patterns, "pattern", "patterns") + ", " +
           Plural(summary.Samples, "sample", "samples") + ", " + std::to_string(summary.Bytes) +
           " bytes";
}

// "above 63, which a 4-channel MOD module cannot hold: written as 0".
std::string OutOfRangeDetail(std::uint16_t channels) {
    // Patterns are numbered from 0, so the highest number is one below the capacity: 64 patterns
    // with 4 channels give 63. The text starts with a space because it continues the line "order
    // entry names a pattern".
    return " above " + std::to_string(PatternCapacity(channels) - 1) + ", which a " +
           std::to_string(channels) + "-channel MOD module cannot hold: written as 0";
}

// One kind of loss: its count in the tally, and its line for one and for many.
struct LossLine {
    // A pointer to a member names the field and not a value, so the tables can be constants and
    // serve any tally. A new kind of loss in them needs a field of this type and a row with both
    // wordings.
    std::uint32_t ModFitLosses::*Count;
    std::string_view One;
    std::string_view Many;
};

// In the order of the file: the texts and slots, the order list, the cells.
constexpr LossLine TextAndSlotLines[] = {
    {&ModFitLosses::TitlesCut, "title cut: a MOD title ends at 20 bytes or a NUL byte",
     "titles cut: a MOD title ends at 20 bytes or a NUL byte"},
    {&ModFitLosses::NamesCut, "sample name cut: a MOD sample name ends at 22 bytes or a NUL byte",
     "sample names cut: a MOD sample name ends at 22 bytes or a NUL byte"},
    {&ModFitLosses::SlotsAbove31,
     "slot above 31 holds a name or settings without a sample: lost (a MOD module has 31 slots)",
     "slots above 31 hold a name or settings without a sample: lost (a MOD module has 31 slots)"},
    {&ModFitLosses::SlotFields,
     "slot has a reserved byte other than 0 or a slot word other than 8448: not kept",
     "slots have a reserved byte other than 0 or a slot word other than 8448: not kept"},
    {&ModFitLosses::OddLengths,
     "sample of an odd length: one byte of silence added to fill its last word",
     "samples of an odd length: one byte of silence added to fill their last words"},
    {&ModFitLosses::LoopsMoved,
     "sample loop moved to whole words (a MOD loop starts and ends on a word)",
     "sample loops moved to whole words (a MOD loop starts and ends on a word)"},
    {&ModFitLosses::LoopsPastEnd,
     "sample loop now ends past its sample's end (a MOD loop is at least two words long): "
     "players may cut it",
     "sample loops now end past their sample's end (a MOD loop is at least two words long): "
     "players may cut them"},
    {&ModFitLosses::NoEndMarker,
     "order list without an end marker: the song ends after 128 positions",
     "order lists without an end marker: the song ends after 128 positions"},
    {&ModFitLosses::EntriesFrom128,
     "order entry from position 128 on lost (a MOD module has 128 positions)",
     "order entries from position 128 on lost (a MOD module has 128 positions)"},
};

// These lines come last in the report, after the one for order entries out of range. No assertion
// above covers the note, volume and effect numbers in them, so a change to what the tally counts
// must be carried into the text by hand.
constexpr LossLine PatternLines[] = {
    {&ModFitLosses::PatternsUnnamed, "stored pattern that no order entry names lost",
     "stored patterns that no order entry names lost"},
    {&ModFitLosses::NotesWithoutPeriod, "note without a period (60-62) lost",
     "notes without a period (60-62) lost"},
    {&ModFitLosses::VolumesAbove64, "volume above 64 limited to 64",
     "volumes above 64 limited to 64"},
    {&ModFitLosses::VolumesBesideEffects,
     "volume beside an effect lost: a MOD cell holds one of them",
     "volumes beside an effect lost: a MOD cell holds one of them"},
    {&ModFitLosses::UnusedCodes, "effect with the unused code 5 or 12 dropped",
     "effects with the unused codes 5 and 12 dropped"},
    {&ModFitLosses::EffectsHeldAsNone,
     "effect that a MOD cell holds only as none (an arpeggio with parameter 0, a parameter "
     "without an effect) lost",
     "effects that a MOD cell holds only as none (an arpeggio with parameter 0, a parameter "
     "without an effect) lost"},
};

// The span lets one loop serve both tables, whatever their lengths, and the order of the rows
// becomes the order of the lines.
void AddLossLines(std::vector<std::string>& lines, const ModFitLosses& losses,
                  std::span<const LossLine> kinds) {
    for (const LossLine& kind : kinds) {
        // The member access binds first, so this reads the field of the tally that the row points
        // to. With 3 in VolumesAbove64, that row passes on 3 and its two wordings. Counts of 0 are
        // passed on too.
        AddLossLine(lines, losses.*kind.Count, kind.One, kind.Many);
    }
}

}  // namespace

std::vector<std::string> Kvl2ModReportLines(const Kvl2ModSummary& summary,
                                            std::size_t unfixed_header_bytes,
                                            const ModFitLosses& losses) {
    // The summary goes in without a condition, so the result always has at least one line, even
    // when nothing was lost.
    std::vector<std::string> lines{SummaryLine(summary)};
    AddLossLine(lines, unfixed_header_bytes,
                "header byte that KVL keeps at a fixed value (2-3, 35, 38-42) holds another: "
                "not kept",
                "header bytes that KVL keeps at fixed values (2-3, 35, 38-42) hold others: "
                "not kept");
    AddLossLines(lines, losses, TextAndSlotLines);
    // The test saves building the detail text when there is nothing to report. This line stands
    // between the tables because it concerns the order list, which follows the slots and precedes
    // the cells.
    if (losses.EntriesOutOfRange != 0) {
        AddLossLine(lines, losses.EntriesOutOfRange, "order entry names a pattern",
                    "order entries name patterns", OutOfRangeDetail(summary.Channels));
    }
    AddLossLines(lines, losses, PatternLines);
    return lines;
}
