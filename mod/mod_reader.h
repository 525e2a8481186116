// The MOD reader: loads a whole MOD module into the song model, translating every pattern cell
// in place and turning the sample bodies from signed to unsigned 8-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mod/mod_losses.h"
#include "song/song_model.h"
#include "util/file_io.h"

enum class LoadStatus : std::uint8_t {
    Loaded,
    TooManyPatterns,  // the order list names more patterns than the store holds
    OutOfMemory,      // a sample body could not be obtained
    ReadFailed,       // a read failed with an error (not the end of the file); Error says which
};

struct LoadResult {
    LoadStatus Status = LoadStatus::Loaded;
    SystemError Error = 0;  // for ReadFailed
    // The file ended before the data its header promises; what it lacks was filled with
    // empty cells and silence.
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

// The model must be ready (OwnedSong::Ready). Reads the source, closes it and fills the
// model. On TooManyPatterns nothing is read into the store and no body is obtained.
LoadResult LoadSource(SongModel& model, OpenFile& source, std::uint16_t channels);

// The same, and tallies into `losses` what the conversion loses: the sample headers and every
// whole cell read, before they are translated.
LoadResult LoadSourceCountingLosses(SongModel& model, OpenFile& source, std::uint16_t channels,
                                    ModToKvlLosses& losses);
