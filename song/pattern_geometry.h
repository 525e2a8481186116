// The shape of a pattern, the same in the song model and in both file formats: 64 rows of one
// 4-byte cell per channel, rows one after another.
#pragma once

#include <cstddef>

inline constexpr std::size_t RowsPerPattern = 64;
inline constexpr std::size_t CellBytes = 4;

constexpr std::size_t PatternBytes(std::size_t channels) {
    return RowsPerPattern * channels * CellBytes;
}

// Byte offset of the cell at pattern, row, channel from the start of the first pattern.
constexpr std::size_t CellOffset(std::size_t channels, std::size_t pattern, std::size_t row,
                                 std::size_t channel) {
    return ((pattern * RowsPerPattern + row) * channels + channel) * CellBytes;
}
