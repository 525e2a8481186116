// SPDX-License-Identifier: MIT
#include "convert/kvl_to_mod_report.h"

#include "mod/mod_layout.h"
#include "song/song_model.h"

namespace {

// Turns the tallied losses of a KVL to MOD conversion into report items. Two tables pair each loss
// kind with its counter and its wording, and KvlToModLossItems runs through them, leaving out what
// was counted as 0. Two lines stand outside the tables: the header bytes, whose count is not in
// the tally, and the order entries out of range, whose words depend on the channel count. The
// items come out in the order of the calls and of the table rows. The assertions stop the build
// when a constant moves away from a number spelled out in the texts.
static_assert(ModLayout::TitleSize == 20 && ModLayout::NameSize == 22,
              "the report's wording names the MOD text fields' widths");
static_assert(ModLayout::SampleCount == 31 && ModLayout::OrderCount == 128,
              "the report's wording names the MOD module's slots and positions");
static_assert(DefaultSlotWord == 8448, "the report's wording names an empty slot's slot word");

// "above 63, which a 4-channel MOD module cannot hold: written as 0".
std::string OutOfRangeDetail(std::uint16_t channels) {
    // Patterns are numbered from 0, so the highest number that fits is the capacity less 1: a
    // capacity of 64 with 4 channels gives 63.
    return " above " + std::to_string(PatternCapacity(channels) - 1) + ", which a " +
           std::to_string(channels) + "-channel MOD module cannot hold: written as 0";
}

using Line = LossLine<KvlToModLosses>;

// In the order of the file: the texts and slots, the order list, the cells.
constexpr Line TextAndSlotLines[] = {
    {VELDRAN_LOSS_TITLES_CUT, &KvlToModLosses::TitlesCut,
     "title cut: a MOD title ends at 20 bytes or a NUL byte",
     "titles cut: a MOD title ends at 20 bytes or a NUL byte"},
    {VELDRAN_LOSS_NAMES_CUT, &KvlToModLosses::NamesCut,
     "sample name cut: a MOD sample name ends at 22 bytes or a NUL byte",
     "sample names cut: a MOD sample name ends at 22 bytes or a NUL byte"},
    {VELDRAN_LOSS_SLOTS_ABOVE_31, &KvlToModLosses::SlotsAbove31,
     "slot above 31 holds a name or settings without a sample: lost (a MOD module has 31 slots)",
     "slots above 31 hold a name or settings without a sample: lost (a MOD module has 31 slots)"},
    {VELDRAN_LOSS_SLOT_FIELDS, &KvlToModLosses::SlotFields,
     "slot has a reserved byte other than 0 or a slot word other than 8448: not kept",
     "slots have a reserved byte other than 0 or a slot word other than 8448: not kept"},
    {VELDRAN_LOSS_ODD_LENGTHS, &KvlToModLosses::OddLengths,
     "sample of an odd length: one byte of silence added to fill its last word",
     "samples of an odd length: one byte of silence added to fill their last words"},
    {VELDRAN_LOSS_LOOPS_MOVED, &KvlToModLosses::LoopsMoved,
     "sample loop moved to whole words (a MOD loop starts and ends on a word)",
     "sample loops moved to whole words (a MOD loop starts and ends on a word)"},
    {VELDRAN_LOSS_LOOPS_GROWN_PAST_END, &KvlToModLosses::LoopsGrownPastEnd,
     "sample loop now ends past its sample's end (a MOD loop is at least two words long): "
     "players may cut it",
     "sample loops now end past their sample's end (a MOD loop is at least two words long): "
     "players may cut them"},
    {VELDRAN_LOSS_NO_END_MARKER, &KvlToModLosses::NoEndMarker,
     "order list without an end marker: the song ends after 128 positions",
     "order lists without an end marker: the song ends after 128 positions"},
    {VELDRAN_LOSS_ENTRIES_FROM_128, &KvlToModLosses::EntriesFrom128,
     "order entry from position 128 on lost (a MOD module has 128 positions)",
     "order entries from position 128 on lost (a MOD module has 128 positions)"},
};

// Kept apart from the table above so that the line on order entries out of range can go between
// the order list and the cells. The numbers in these texts (60-62, 64, codes 5 and 12) are plain
// words that no assertion here checks, so a change to what the tally counts needs a change here as
// well.
constexpr Line PatternLines[] = {
    {VELDRAN_LOSS_PATTERNS_UNNAMED, &KvlToModLosses::PatternsUnnamed,
     "stored pattern that no order entry names lost",
     "stored patterns that no order entry names lost"},
    {VELDRAN_LOSS_NOTES_WITHOUT_PERIOD, &KvlToModLosses::NotesWithoutPeriod,
     "note without a period (60-62) lost", "notes without a period (60-62) lost"},
    {VELDRAN_LOSS_VOLUMES_ABOVE_64, &KvlToModLosses::VolumesAbove64,
     "volume above 64 limited to 64", "volumes above 64 limited to 64"},
    {VELDRAN_LOSS_VOLUMES_BESIDE_EFFECTS, &KvlToModLosses::VolumesBesideEffects,
     "volume beside an effect lost: a MOD cell holds one of them",
     "volumes beside an effect lost: a MOD cell holds one of them"},
    {VELDRAN_LOSS_UNUSED_CODES, &KvlToModLosses::UnusedCodes,
     "effect with the unused code 5 or 12 dropped",
     "effects with the unused codes 5 and 12 dropped"},
    {VELDRAN_LOSS_EFFECTS_HELD_AS_NONE, &KvlToModLosses::EffectsHeldAsNone,
     "effect that a MOD cell holds only as none (an arpeggio with parameter 0, a parameter "
     "without an effect) lost",
     "effects that a MOD cell holds only as none (an arpeggio with parameter 0, a parameter "
     "without an effect) lost"},
};

}  // namespace

// Gives an empty list when nothing was lost. `channels` serves only the wording of the order
// entries out of range.
std::vector<LossItem> KvlToModLossItems(std::uint16_t channels, std::size_t unfixed_header_bytes,
                                        const KvlToModLosses& losses) {
    std::vector<LossItem> items;
    // The caller counts these on the raw header bytes and hands the number over, so this line goes
    // straight to AddLossItem, which drops a 0.
    AddLossItem(items, VELDRAN_LOSS_UNFIXED_HEADER_BYTES, unfixed_header_bytes,
                "header byte that KVL keeps at a fixed value (2-3, 35, 38-42) holds another: "
                "not kept",
                "header bytes that KVL keeps at fixed values (2-3, 35, 38-42) hold others: "
                "not kept");
    // The tally type is spelled out because it cannot be deduced from a plain array where a span
    // is expected.
    AddLossLines<KvlToModLosses>(items, losses, TextAndSlotLines);
    // AddLossItem would drop a 0 by itself; the check avoids making the detail text for nothing,
    // as arguments are built before the call. Two such entries with 4 channels read "2 order
    // entries name patterns above 63, which a 4-channel MOD module cannot hold: written as 0".
    if (losses.EntriesOutOfRange != 0) {
        AddLossItem(items, VELDRAN_LOSS_ENTRIES_OUT_OF_RANGE, losses.EntriesOutOfRange,
                    "order entry names a pattern", "order entries name patterns",
                    OutOfRangeDetail(channels));
    }
    AddLossLines<KvlToModLosses>(items, losses, PatternLines);
    return items;
}
