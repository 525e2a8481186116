// SPDX-License-Identifier: MIT
#include "convert/mod_to_kvl_report.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "mod/cell_translation.h"
#include "mod/source_layout.h"
#include "util/counted_text.h"
#include "util/hex_text.h"

namespace {

// Words the losses of a MOD to KVL conversion as report items. Plain "count and words" losses sit
// in tables that AddLossLines runs through, while lines that show a value, a list or a signature
// are made by a function of their own. ModToKvlLossItems puts both sorts in one fixed order, which
// is why the plain lines are split over several tables: a line made by a function can then fall
// between two of them. The functions rely on the checks made before they are called.
constexpr unsigned ExtendedDigits = 1;
static_assert(PeriodTable.front() == 1712, "the report's wording names the highest period");
static_assert(ModLayout::OrderCount == 128, "the report's wording names the order list's size");

// "2 E1x, 1 E9x": how many of each sub-command, in the notation trackers show them in.
std::string SubCommandList(const std::array<std::uint32_t, SubCommandCount>& extended) {
    std::string list;
    for (std::size_t sub = 0; sub < SubCommandCount; ++sub) {
        // The index is the sub-command itself: counts of 2 at index 1 and 1 at index 9 give "2
        // E1x, 1 E9x". Sub-commands that did not occur are left out, and an empty tally gives an
        // empty text.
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
    // Positions count from 0, so the first one beyond the order list has the list's size as its
    // number, and the last one played is the song length less 1.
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

// "3 names and the title": the texts of a line, with the verb for one or for many.
std::string TextsSubject(std::uint32_t names, bool title, std::string_view one,
                         std::string_view many) {
    // With no names the title is taken as given, so a caller must have at least one of the two.
    const std::string subject =
        names == 0 ? std::string("the title")
                   : Plural(names, "name", "names") + (title ? " and the title" : "");
    // The verb follows names and title together: one name alone or the title alone takes `one`,
    // while "1 name and the title" makes two and takes `many`.
    const bool single = names + (title ? 1 : 0) == 1;
    return subject + std::string(single ? one : many);
}

// "restart byte 0: the KVL keeps none; the way back writes 127, ...".
std::string RestartByteLine(std::uint8_t byte) {
    return "restart byte " + std::to_string(byte) + ": the KVL keeps none; the way back writes " +
           std::to_string(ModLayout::NoRestartValue) +
           ", which players may take for another tracker's file";
}

// "3 samples (2 without a body) with a loop length of 0 words: the way back writes 1".
std::string LoopLengthsZeroLine(std::uint32_t samples, std::uint32_t without_body) {
    // The samples without a body are part of `samples`, not added to it; the bracket is left out
    // when there are none.
    const std::string without =
        without_body == 0 ? "" : " (" + std::to_string(without_body) + " without a body)";
    return std::to_string(samples) + (samples == 1 ? " sample" : " samples") + without +
           " with a loop length of 0 words: the way back writes " +
           std::to_string(ModLayout::NoLoopWords);
}

// "order entry 7 at the song's end (position 2) lost: ...".
std::string OrderEntryLine(const ModToKvlLosses& tally, std::uint8_t song_length) {
    // The song length is also the number of the position just after the song: with a length of 2,
    // positions 0 and 1 play and the lost entry is at position 2.
    return "order entry " + std::to_string(tally.OrderEntryAtEnd) +
           " at the song's end (position " + std::to_string(song_length) +
           ") lost: the KVL module holds its end marker there; the way back writes " +
           std::to_string(tally.OrderEntryWrittenBack);
}

// "signature FLT4: the way back writes M.K., ...".
std::string SignatureLine(const ModToKvlLosses& tally, std::uint16_t channels) {
    // The source's signature is shown as tallied, while the one written back follows from the
    // channel count alone.
    return "signature " + std::string(tally.Signature.begin(), tally.Signature.end()) +
           ": the way back writes " + std::string(WrittenSignature(channels)) +
           ", which players may take for another tracker's file";
}

using Line = LossLine<ModToKvlLosses>;

// In the order of the file: the cells, then the samples.
constexpr Line CellLines[] = {
    {VELDRAN_LOSS_PANNING_DROPPED, &ModToKvlLosses::Panning, "panning effect (8xx) dropped",
     "panning effects (8xx) dropped"},
};

// Apart from the panning line so that the extended effects can go between them. The volume rule in
// numbers: CFF has 127 in its low 7 bits and is limited to 64, C90 has 16 there and gives 16. An
// instrument number of 130 is kept as 2.
constexpr Line NoteLines[] = {
    {VELDRAN_LOSS_BREAK_ROWS_DROPPED, &ModToKvlLosses::BreakRows,
     "pattern break (Dxx) to a row other than 0 now goes to row 0",
     "pattern breaks (Dxx) to a row other than 0 now go to row 0"},
    {VELDRAN_LOSS_LOUD_VOLUMES_LIMITED, &ModToKvlLosses::LoudVolumes,
     "set volume above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)",
     "set volumes above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)"},
    {VELDRAN_LOSS_PERIODS_ABOVE_TABLE, &ModToKvlLosses::PeriodsAboveTable,
     "note with a period above 1712 (below the lowest note) lost",
     "notes with a period above 1712 (below the lowest note) lost"},
    {VELDRAN_LOSS_PERIODS_OFF_TABLE, &ModToKvlLosses::PeriodsOffTable,
     "note with a period off the finetune-0 table: the way back writes its note's period",
     "notes with a period off the finetune-0 table: the way back writes their note's period"},
    {VELDRAN_LOSS_INSTRUMENTS_ABOVE_127, &ModToKvlLosses::InstrumentsAbove127,
     "cell with an instrument number above 127: the KVL module keeps it less 128",
     "cells with an instrument number above 127: the KVL module keeps them less 128"},
};

// The two loop lines differ in what is left: a loop that starts at or beyond the end is gone, one
// that only ends past it is kept but shorter.
constexpr Line SampleLines[] = {
    {VELDRAN_LOSS_FINETUNES_IGNORED, &ModToKvlLosses::Finetunes,
     "sample with a non-zero finetune: finetune ignored",
     "samples with a non-zero finetune: finetune ignored"},
    {VELDRAN_LOSS_LOOPS_PAST_END, &ModToKvlLosses::LoopsPastEnd,
     "sample loop starts at or beyond its sample's end: the loop is lost",
     "sample loops start at or beyond their sample's end: the loops are lost"},
    {VELDRAN_LOSS_LOOPS_CUT_AT_END, &ModToKvlLosses::LoopsCutAtEnd,
     "sample loop ends past its sample's end: the KVL loop ends there",
     "sample loops end past their sample's end: the KVL loops end there"},
};

// A table of its own, as the line on loop lengths of 0 goes between the samples and the empty
// slots.
constexpr Line EmptySlotLines[] = {
    {VELDRAN_LOSS_EMPTY_SLOT_SETTINGS, &ModToKvlLosses::EmptySlotSettings,
     "slot without a body holds a finetune or a loop: not kept",
     "slots without a body hold a finetune or a loop: not kept"},
};

}  // namespace

// `song_length` is the byte as the MOD header has it and is used only for the lost order entry; a
// song length above 128 comes from the tally instead. `channels` is used only for the signature.
std::vector<LossItem> ModToKvlLossItems(const ModToKvlLosses& tally, std::uint8_t song_length,
                                        std::uint16_t channels) {
    std::vector<LossItem> items;
    // Unlike AddLossItem this adds an item even for a count of 0, so each use stands behind a
    // check of its own.
    const auto add = [&items](LossKind kind, std::uint32_t count, std::string text) {
        items.push_back({.Kind = kind, .Count = count, .Text = std::move(text)});
    };
    AddLossLines<ModToKvlLosses>(items, tally, CellLines);
    // The count is the sum over the sub-commands and the list gives the parts: "3 extended effects
    // (Exy) dropped: 2 E1x, 1 E9x". Without any, the sum is 0 and no item is added.
    AddLossItem(items, VELDRAN_LOSS_EXTENDED_DROPPED,
                std::accumulate(tally.Extended.begin(), tally.Extended.end(), std::uint32_t{0}),
                "extended effect (Exy) dropped", "extended effects (Exy) dropped",
                ": " + SubCommandList(tally.Extended));
    AddLossLines<ModToKvlLosses>(items, tally, NoteLines);
    AddLossLines<ModToKvlLosses>(items, tally, SampleLines);
    if (tally.LoopLengthsZero != 0) {
        add(VELDRAN_LOSS_LOOP_LENGTHS_ZERO, tally.LoopLengthsZero,
            LoopLengthsZeroLine(tally.LoopLengthsZero, tally.LoopLengthsZeroWithoutBody));
    }
    AddLossLines<ModToKvlLosses>(items, tally, EmptySlotLines);
    // The tally field holds the length itself, with 0 for no loss, so a length of 200 goes out as
    // a count of 200.
    if (tally.LongSongLength != 0) {
        add(VELDRAN_LOSS_LONG_SONG_LENGTH, tally.LongSongLength,
            LongSongLine(tally.LongSongLength));
    }
    // Position 0 is no loss, as the KVL song restarts there anyway.
    if (tally.RestartPosition != 0) {
        add(VELDRAN_LOSS_RESTART_POSITION, tally.RestartPosition,
            RestartLine(tally.RestartPosition));
    }
    // Compared with the value that the way back writes, not with 0: a restart byte of 0 comes back
    // changed and so has a line.
    if (tally.RestartByte != ModLayout::NoRestartValue) {
        add(VELDRAN_LOSS_RESTART_BYTE, 1, RestartByteLine(tally.RestartByte));
    }
    // A flag decides here because the lost entry can itself be 0, which a test of its value would
    // miss.
    if (tally.OrderEntryAtEndLost) {
        add(VELDRAN_LOSS_ORDER_ENTRY_AT_END, 1, OrderEntryLine(tally, song_length));
    }
    // Names and title add up in the count, so 3 names and the title give 4 although the text says
    // "3 names and the title".
    const std::uint32_t after_nul = tally.NamesWithTextAfterNul + tally.TitlesWithTextAfterNul;
    if (after_nul != 0) {
        add(VELDRAN_LOSS_TEXTS_AFTER_NUL, after_nul,
            TextsSubject(tally.NamesWithTextAfterNul, tally.TitlesWithTextAfterNul != 0,
                         " holds bytes after a NUL byte: dropped",
                         " hold bytes after a NUL byte: dropped"));
    }
    const std::uint32_t padded = tally.NamesPaddedWithSpaces + tally.TitlesPaddedWithSpaces;
    if (padded != 0) {
        add(VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES, padded,
            TextsSubject(tally.NamesPaddedWithSpaces, tally.TitlesPaddedWithSpaces != 0,
                         " is padded with spaces: the way back pads it with NUL bytes",
                         " are padded with spaces: the way back pads them with NUL bytes"));
    }
    // One signature per file, so the count is 1 and the flag alone decides.
    if (tally.SignatureRewritten) {
        add(VELDRAN_LOSS_SIGNATURE, 1, SignatureLine(tally, channels));
    }
    // The item's count has 32 bits, so a larger number is held at the highest value instead of
    // wrapping round: 5000000000 bytes are reported as 4294967295, where a bare cast would give
    // 705032704.
    if (tally.BytesAfterSamples != 0) {
        const auto bytes = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(tally.BytesAfterSamples, UINT32_MAX));
        AddLossItem(items, VELDRAN_LOSS_BYTES_AFTER_SAMPLES, bytes,
                    "byte after the last sample: not kept",
                    "bytes after the last sample: not kept");
    }
    return items;
}
