// SPDX-License-Identifier: MIT
// What a MOD module holds that the song model (and so a KVL module) cannot keep, tallied from the
// raw MOD bytes before they are translated. Nothing here runs unless a report was asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "mod/mod_layout.h"

inline constexpr std::size_t SubCommandCount = 16;

struct ModToKvlLosses {
    std::uint32_t Panning = 0;  // cells with effect 8: dropped
    // Cells with effect 14, dropped, by sub-command (the high nibble of the parameter).
    std::array<std::uint32_t, SubCommandCount> Extended{};
    std::uint32_t BreakRows = 0;          // pattern breaks (effect 13) to a row other than 0
    std::uint32_t LoudVolumes = 0;        // set volumes (effect 12) with a parameter above 64
    std::uint32_t PeriodsAboveTable = 0;  // periods above the table's first entry: no note
    std::uint32_t Finetunes = 0;          // samples with a body and a non-zero finetune
    std::uint32_t LoopsPastEnd = 0;  // samples with a body and a loop from at or beyond its end
    // A song length above the 128 order entries a MOD module holds: the positions from 128 on
    // play the model's entries there, pattern 0. 0 when the song length is at most 128.
    std::uint8_t LongSongLength = 0;
    // The restart byte when it names a position of the song after the first (1 to 126, below
    // the song length): the KVL module has no restart position, and its song restarts from
    // position 0. 0 when there is none: 0 and 127 are what trackers write for none.
    std::uint8_t RestartPosition = 0;
    // The title (0 or 1) and the sample names (of all 31 slots, with a body or not) that hold
    // text after a NUL byte: a KVL text ends at the first NUL, so that text is dropped.
    std::uint8_t TitlesWithTextAfterNul = 0;
    std::uint32_t NamesWithTextAfterNul = 0;
};

// Tallies whole source cells as the file holds them (big-endian), before their translation.
void TallyModCellLosses(ModToKvlLosses& tally, std::span<const std::uint8_t> cells);

// Tallies the title, the song length, the restart byte and the 31 sample headers of a source
// header. Of a sample's settings only those of samples with a body count: what an empty slot
// carries cannot be heard either way; its name can be read, and counts.
void TallyModHeaderLosses(ModToKvlLosses& tally,
                          std::span<const std::uint8_t, ModLayout::HeaderSize> header);
