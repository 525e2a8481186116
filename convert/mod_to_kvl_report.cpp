// SPDX-License-Identifier: MIT
#include "convert/mod_to_kvl_report.h"

#include <numeric>

#include "mod/cell_translation.h"
#include "util/counted_text.h"
#include "util/hex_text.h"

namespace {

constexpr unsigned ExtendedDigits = 1;
static_assert(PeriodTable.front() == 1712, "the report's wording names the highest period");
static_assert(ModLayout::OrderCount == 128, "the report's wording names the order list's size");

// "2 E1x, 1 E9x": how many of each sub-command, in the notation trackers show them in.
std::string SubCommandList(const std::array<std::uint32_t, SubCommandCount>& extended) {
    std::string list;
    for (std::size_t sub = 0; sub < SubCommandCount; ++sub) {
        if (extended[sub] != 0) {
            list += list.empty() ? "" : ", ";
            list += std::to_string(extended[sub]) + " E";
            AppendHex(list, static_cast<unsigned>(sub), ExtendedDigits);
            list += "x";
        }
    }
    return list;
}

// "song length 200 is above 128: positions 128-199 play pattern 0".
std::string LongSongLine(std::uint8_t song_length) {
    const std::string first = std::to_string(ModLayout::OrderCount);
    const std::string last = std::to_string(song_length - 1);
    return "song length " + std::to_string(song_length) + " is above " + first + ": " +
           (song_length == ModLayout::OrderCount + 1
                ? "position " + first + " plays"
                : "positions " + first + "-" + last + " play") +
           " pattern 0";
}

// "restart position 14: the KVL song restarts from position 0".
std::string RestartLine(std::uint8_t position) {
    return "restart position " + std::to_string(position) +
           ": the KVL song restarts from position 0";
}

// "3 names and the title hold bytes after a NUL byte: dropped".
std::string TextsAfterNulLine(std::uint32_t names, bool title) {
    const std::string subject =
        names == 0 ? std::string("the title")
                   : Plural(names, "name", "names") + (title ? " and the title" : "");
    const bool one = names + (title ? 1 : 0) == 1;
    return subject + (one ? " holds" : " hold") + " bytes after a NUL byte: dropped";
}

}  // namespace

std::vector<LossItem> ModToKvlLossItems(const ModToKvlLosses& tally) {
    std::vector<LossItem> items;
    AddLossItem(items, LossKind::PanningDropped, tally.Panning, "panning effect (8xx) dropped",
                "panning effects (8xx) dropped");
    AddLossItem(items, LossKind::ExtendedDropped,
                std::accumulate(tally.Extended.begin(), tally.Extended.end(), std::uint32_t{0}),
                "extended effect (Exy) dropped", "extended effects (Exy) dropped",
                ": " + SubCommandList(tally.Extended));
    AddLossItem(items, LossKind::BreakRowsDropped, tally.BreakRows,
                "pattern break (Dxx) to a row other than 0 now goes to row 0",
                "pattern breaks (Dxx) to a row other than 0 now go to row 0");
    AddLossItem(items, LossKind::LoudVolumesLimited, tally.LoudVolumes,
                "set volume above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)",
                "set volumes above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)");
    AddLossItem(items, LossKind::PeriodsAboveTable, tally.PeriodsAboveTable,
                "note with a period above 1712 (below the lowest note) lost",
                "notes with a period above 1712 (below the lowest note) lost");
    AddLossItem(items, LossKind::FinetunesIgnored, tally.Finetunes,
                "sample with a non-zero finetune: finetune ignored",
                "samples with a non-zero finetune: finetune ignored");
    AddLossItem(items, LossKind::LoopsPastEnd, tally.LoopsPastEnd,
                "sample loop starts at or beyond its sample's end: the loop is lost",
                "sample loops start at or beyond their sample's end: the loops are lost");
    if (tally.LongSongLength != 0) {
        items.push_back({.Kind = LossKind::LongSongLength,
                         .Count = tally.LongSongLength,
                         .Text = LongSongLine(tally.LongSongLength)});
    }
    if (tally.RestartPosition != 0) {
        items.push_back({.Kind = LossKind::RestartPosition,
                         .Count = tally.RestartPosition,
                         .Text = RestartLine(tally.RestartPosition)});
    }
    const std::uint32_t texts = tally.NamesWithTextAfterNul + tally.TitlesWithTextAfterNul;
    if (texts != 0) {
        items.push_back({.Kind = LossKind::TextsAfterNul,
                         .Count = texts,
                         .Text = TextsAfterNulLine(tally.NamesWithTextAfterNul,
                                                   tally.TitlesWithTextAfterNul != 0)});
    }
    return items;
}
