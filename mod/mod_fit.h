// SPDX-License-Identifier: MIT
// Whether a song fits a MOD module: what keeps it out of one altogether, known from the slots
// alone so that a run refuses before it reads or allocates any body, and what the MOD writer
// (mod/mod_writer.h) can keep of it only in part, tallied kind by kind for a verbose report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "song/song_model.h"

// Why no MOD module can hold the song, such as "slot 40 holds a sample; a MOD module has 31";
// empty when one can. Looks at the slots' lengths and nothing else.
std::string WhyModCannotHold(const SongModel& model);

// What the MOD module of a song does not hold as the song has it. Each count is of things the
// MOD reader would not give back as they were.
struct KvlToModLosses {
    std::uint32_t TitlesCut = 0;  // 0 or 1: longer than 20 bytes, or holding a NUL byte
    std::uint32_t NamesCut = 0;   // in slots 1 to 31, the same with 22 bytes
    // Slots 32 to 63 without a sample that hold a name, a volume other than 64 or loop points.
    std::uint32_t SlotsAbove31 = 0;
    // Slots whose reserved byte or slot word is not an empty slot's, which a MOD header has no
    // room for.
    std::uint32_t SlotFields = 0;
    std::uint32_t OddLengths = 0;  // samples of an odd number of bytes: one byte of silence added
    std::uint32_t LoopsMoved = 0;  // loops whose start or end a MOD header cannot hold exactly
    // Loops that the MOD module has end past their sample's end, which its reader cuts again.
    std::uint32_t LoopsGrownPastEnd = 0;
    std::uint32_t NoEndMarker = 0;        // 0 or 1: the song then ends after 128 positions
    std::uint32_t EntriesFrom128 = 0;     // order entries from 128 on other than 0 and the marker
    std::uint32_t EntriesOutOfRange = 0;  // entries naming a pattern no such MOD module holds
    std::uint32_t PatternsUnnamed = 0;    // stored patterns in use that no entry names
    // Cells of the patterns written, by CellBackLoss kind (mod/cell_translation.h).
    std::uint32_t NotesWithoutPeriod = 0;
    std::uint32_t VolumesAbove64 = 0;
    std::uint32_t VolumesBesideEffects = 0;
    std::uint32_t UnusedCodes = 0;
    std::uint32_t EffectsHeldAsNone = 0;
};

// Tallies what the MOD module of `model`, which holds `stored_patterns` patterns in its store,
// loses. Call it before BuildModImage, which turns the store into MOD cells.
void TallyKvlToModLosses(const SongModel& model, std::size_t stored_patterns,
                         KvlToModLosses& losses);
