// SPDX-License-Identifier: MIT
// The MOD reader: loads a whole MOD module, held in memory, into the song model, translating every
// pattern cell into the store. The bodies stay where they are, each slot viewing its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mod/mod_losses.h"
#include "song/song_model.h"
#include "util/byte_view.h"

enum class LoadStatus : std::uint8_t {
    Loaded,
    TooManyPatterns,  // the order list names more patterns than the store holds
};

struct LoadResult {
    LoadStatus Status = LoadStatus::Loaded;
    // The file ends before the data its header promises; what it lacks are empty cells and
    // silence.
    bool Truncated = false;
    std::size_t PatternsUsed = 0;  // the highest order entry + 1
    std::size_t PatternsFit = 0;   // what the store holds with this channel count
};

// The byte counts that a sample header's three word counts stand for. The loop start is kept as
// it is; the loop end is never beyond the length, and a loop length of one word is no loop.
struct SampleBytes {
    std::uint32_t Length = 0;
    std::uint32_t LoopStart = 0;
    std::uint32_t LoopEnd = 0;

    friend bool operator==(const SampleBytes&, const SampleBytes&) = default;
};

SampleBytes SampleBytesOf(std::uint16_t length_words, std::uint16_t loop_start_words,
                          std::uint16_t loop_length_words);

// Loads the MOD module whose file's bytes are `mod`, as many as the file has (at least its
// header), as a module of `channels` channels. Every slot's body is a view of `mod`, still signed,
// which must outlive the model's use; a body, a cell or a pattern that the file is too short to
// hold is silence, EmptyCell, or empty. The model must be ready (OwnedSong::Ready); on
// TooManyPatterns nothing is translated into the store.
LoadResult LoadSource(SongModel& model, ByteView mod, std::uint16_t channels);

// The same, and tallies into `losses` what the conversion loses: the sample headers and every
// whole cell read, before they are translated.
LoadResult LoadSourceCountingLosses(SongModel& model, ByteView mod, std::uint16_t channels,
                                    ModToKvlLosses& losses);
