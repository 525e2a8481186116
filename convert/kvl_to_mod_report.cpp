// SPDX-License-Identifier: MIT
#include "convert/kvl_to_mod_report.h"

#include <span>

#include "mod/mod_layout.h"
#include "song/song_model.h"

namespace {

static_assert(ModLayout::TitleSize == 20 && ModLayout::NameSize == 22,
              "the report's wording names the MOD text fields' widths");
static_assert(ModLayout::SampleCount == 31 && ModLayout::OrderCount == 128,
              "the report's wording names the MOD module's slots and positions");
static_assert(DefaultSlotWord == 8448, "the report's wording names an empty slot's slot word");

// "above 63, which a 4-channel MOD module cannot hold: written as 0".
std::string OutOfRangeDetail(std::uint16_t channels) {
    return " above " + std::to_string(PatternCapacity(channels) - 1) + ", which a " +
           std::to_string(channels) + "-channel MOD module cannot hold: written as 0";
}

// One kind of loss: its kind, its count in the tally, and its line for one and for many.
struct LossLine {
    LossKind Kind;
    std::uint32_t KvlToModLosses::*Count;
    std::string_view One;
    std::string_view Many;
};

// In the order of the file: the texts and slots, the order list, the cells.
constexpr LossLine TextAndSlotLines[] = {
    {LossKind::TitlesCut, &KvlToModLosses::TitlesCut,
     "title cut: a MOD title ends at 20 bytes or a NUL byte",
     "titles cut: a MOD title ends at 20 bytes or a NUL byte"},
    {LossKind::NamesCut, &KvlToModLosses::NamesCut,
     "sample name cut: a MOD sample name ends at 22 bytes or a NUL byte",
     "sample names cut: a MOD sample name ends at 22 bytes or a NUL byte"},
    {LossKind::SlotsAbove31, &KvlToModLosses::SlotsAbove31,
     "slot above 31 holds a name or settings without a sample: lost (a MOD module has 31 slots)",
     "slots above 31 hold a name or settings without a sample: lost (a MOD module has 31 slots)"},
    {LossKind::SlotFields, &KvlToModLosses::SlotFields,
     "slot has a reserved byte other than 0 or a slot word other than 8448: not kept",
     "slots have a reserved byte other than 0 or a slot word other than 8448: not kept"},
    {LossKind::OddLengths, &KvlToModLosses::OddLengths,
     "sample of an odd length: one byte of silence added to fill its last word",
     "samples of an odd length: one byte of silence added to fill their last words"},
    {LossKind::LoopsMoved, &KvlToModLosses::LoopsMoved,
     "sample loop moved to whole words (a MOD loop starts and ends on a word)",
     "sample loops moved to whole words (a MOD loop starts and ends on a word)"},
    {LossKind::LoopsGrownPastEnd, &KvlToModLosses::LoopsGrownPastEnd,
     "sample loop now ends past its sample's end (a MOD loop is at least two words long): "
     "players may cut it",
     "sample loops now end past their sample's end (a MOD loop is at least two words long): "
     "players may cut them"},
    {LossKind::NoEndMarker, &KvlToModLosses::NoEndMarker,
     "order list without an end marker: the song ends after 128 positions",
     "order lists without an end marker: the song ends after 128 positions"},
    {LossKind::EntriesFrom128, &KvlToModLosses::EntriesFrom128,
     "order entry from position 128 on lost (a MOD module has 128 positions)",
     "order entries from position 128 on lost (a MOD module has 128 positions)"},
};

constexpr LossLine PatternLines[] = {
    {LossKind::PatternsUnnamed, &KvlToModLosses::PatternsUnnamed,
     "stored pattern that no order entry names lost",
     "stored patterns that no order entry names lost"},
    {LossKind::NotesWithoutPeriod, &KvlToModLosses::NotesWithoutPeriod,
     "note without a period (60-62) lost", "notes without a period (60-62) lost"},
    {LossKind::VolumesAbove64, &KvlToModLosses::VolumesAbove64, "volume above 64 limited to 64",
     "volumes above 64 limited to 64"},
    {LossKind::VolumesBesideEffects, &KvlToModLosses::VolumesBesideEffects,
     "volume beside an effect lost: a MOD cell holds one of them",
     "volumes beside an effect lost: a MOD cell holds one of them"},
    {LossKind::UnusedCodes, &KvlToModLosses::UnusedCodes,
     "effect with the unused code 5 or 12 dropped",
     "effects with the unused codes 5 and 12 dropped"},
    {LossKind::EffectsHeldAsNone, &KvlToModLosses::EffectsHeldAsNone,
     "effect that a MOD cell holds only as none (an arpeggio with parameter 0, a parameter "
     "without an effect) lost",
     "effects that a MOD cell holds only as none (an arpeggio with parameter 0, a parameter "
     "without an effect) lost"},
};

void AddLossItems(std::vector<LossItem>& items, const KvlToModLosses& losses,
                  std::span<const LossLine> kinds) {
    for (const LossLine& kind : kinds) {
        AddLossItem(items, kind.Kind, losses.*kind.Count, kind.One, kind.Many);
    }
}

}  // namespace

std::vector<LossItem> KvlToModLossItems(std::uint16_t channels, std::size_t unfixed_header_bytes,
                                        const KvlToModLosses& losses) {
    std::vector<LossItem> items;
    AddLossItem(items, LossKind::UnfixedHeaderBytes, unfixed_header_bytes,
                "header byte that KVL keeps at a fixed value (2-3, 35, 38-42) holds another: "
                "not kept",
                "header bytes that KVL keeps at fixed values (2-3, 35, 38-42) hold others: "
                "not kept");
    AddLossItems(items, losses, TextAndSlotLines);
    if (losses.EntriesOutOfRange != 0) {
        AddLossItem(items, LossKind::EntriesOutOfRange, losses.EntriesOutOfRange,
                    "order entry names a pattern", "order entries name patterns",
                    OutOfRangeDetail(channels));
    }
    AddLossItems(items, losses, PatternLines);
    return items;
}
