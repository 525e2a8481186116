// The source reader: loads a whole MOD module into the song model, translating every pattern
// cell in place and turning the sample bodies from signed to unsigned 8-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/loss_report.h"
#include "converter/song_model.h"
#include "util/byte_order.h"
#include "util/file_io.h"

enum class LoadStatus : std::uint8_t {
    Loaded,
    TooManyPatterns,  // the order list names more patterns than the store holds
    OutOfMemory,      // a sample body could not be obtained
};

struct LoadResult {
    LoadStatus Status = LoadStatus::Loaded;
    // The file ended before the data its header promises; what it lacks was filled with
    // empty cells and silence.
    bool Truncated = false;
    std::size_t PatternsUsed = 0;  // the highest order entry + 1
    std::size_t PatternsFit = 0;   // what the store holds with this channel count
};

// The model must have its store and have been reset and cleared. Reads the source, closes it
// and fills the model. On TooManyPatterns nothing is read into the store and no body is
// obtained. With `losses`, the sample headers and every whole cell read are tallied into it
// before they are translated; without, nothing is looked at twice.
LoadResult LoadSource(SongModel& model, OpenFile& source, std::uint16_t channels,
                      LossTally* losses = nullptr);

// Signed 8-bit sample bytes to unsigned ones, in place: (b - 128) mod 256.
void FlipSign(std::uint8_t* bytes, std::size_t count);
