// SPDX-License-Identifier: MIT
// What a MOD module holds that the song model (and so a KVL module) cannot keep, tallied from the
// raw MOD bytes before they are translated. Nothing here runs unless a report was asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "mod/mod_layout.h"
#include "song/song_model.h"

inline constexpr std::size_t SubCommandCount = 16;

struct ModToKvlLosses {
    std::uint32_t Panning = 0;  // cells with effect 8: dropped
    // Cells with effect 14, dropped, by sub-command (the high nibble of the parameter).
    std::array<std::uint32_t, SubCommandCount> Extended{};
    std::uint32_t BreakRows = 0;          // pattern breaks (effect 13) to a row other than 0
    std::uint32_t LoudVolumes = 0;        // set volumes (effect 12) with a parameter above 64
    std::uint32_t PeriodsAboveTable = 0;  // periods above the table's first entry: no note
    // Periods of a note that are not the period the way back writes for it (mod/cell_translation.h,
    // ModPeriodTable): the note keeps its place in the table, the period does not come back.
    std::uint32_t PeriodsOffTable = 0;
    // Cells naming an instrument above 127: the KVL cell keeps its low 7 bits less one.
    std::uint32_t InstrumentsAbove127 = 0;
    std::uint32_t Finetunes = 0;     // samples with a body and a finetune byte other than 0
    std::uint32_t LoopsPastEnd = 0;  // samples with a body and a loop from at or beyond its end
    // Samples with a body whose loop starts inside it and ends past its end: the KVL loop ends
    // at the sample's end, and the way back writes that loop.
    std::uint32_t LoopsCutAtEnd = 0;
    // Samples, with a body or not, whose loop length is 0 words: no loop, which the way back
    // writes as the usual loop length of one word.
    std::uint32_t LoopLengthsZero = 0;
    std::uint32_t LoopLengthsZeroWithoutBody = 0;
    // Slots without a body that hold a finetune or a loop, which the KVL slot has no room for.
    std::uint32_t EmptySlotSettings = 0;
    // A song length above the 128 order entries a MOD module holds: the positions from 128 on
    // play the model's entries there, pattern 0. 0 when the song length is at most 128.
    std::uint8_t LongSongLength = 0;
    // The restart byte when it names a position of the song after the first (1 to 126, below
    // the song length): the KVL module has no restart position, and its song restarts from
    // position 0. 0 when there is none: 0 and 127 are what trackers write for none.
    std::uint8_t RestartPosition = 0;
    // Any other restart byte but 127, the one the way back writes: players read the byte to
    // guess which tracker made a module. 127 when there is none to name.
    std::uint8_t RestartByte = ModLayout::NoRestartValue;
    // The title (0 or 1) and the sample names (of all 31 slots, with a body or not) that hold
    // text after a NUL byte: a KVL text ends at the first NUL, so that text is dropped.
    std::uint8_t TitlesWithTextAfterNul = 0;
    std::uint32_t NamesWithTextAfterNul = 0;
    // The title and the names that hold spaces the way back writes as NUL bytes: at the end of
    // their text, or alone after its NUL. A KVL text is padded with spaces, a MOD text with NULs.
    std::uint8_t TitlesPaddedWithSpaces = 0;
    std::uint32_t NamesPaddedWithSpaces = 0;
    // A signature other than the one the way back writes for the channel count ("FLT4" for
    // "M.K."), which players read as a sign of the tracker that made the module.
    std::array<std::uint8_t, ModLayout::SignatureSize> Signature{};
    bool SignatureRewritten = false;
    // The order entry at the song length, where the KVL module holds its end marker: the entry
    // the source has there and the one the way back writes, when they differ.
    bool OrderEntryAtEndLost = false;
    std::uint8_t OrderEntryAtEnd = 0;
    std::uint8_t OrderEntryWrittenBack = 0;
    // Bytes of the file after the last sample's body, which no module holds.
    std::uint64_t BytesAfterSamples = 0;
};

// Tallies whole source cells as the file holds them (big-endian), before their translation.
void TallyModCellLosses(ModToKvlLosses& tally, std::span<const std::uint8_t> cells);

// Tallies the title, the song length, the restart byte, the signature and the 31 sample headers of
// a source header. A finetune or a loop counts as what it is only for a sample with a body; in an
// empty slot it is a setting that the slot cannot keep.
void TallyModHeaderLosses(ModToKvlLosses& tally,
                          std::span<const std::uint8_t, ModLayout::HeaderSize> header);

// Tallies what the whole file holds beyond its song and what the song's way back writes in place
// of the source's: the order entry at the song length, which depends on the `stored_patterns`
// that the KVL module of `model` stores, and the bytes after the last body of `file_size`.
void TallyModFileLosses(ModToKvlLosses& tally,
                        std::span<const std::uint8_t, ModLayout::HeaderSize> header,
                        std::uint64_t file_size, const SongModel& model,
                        std::size_t stored_patterns);
