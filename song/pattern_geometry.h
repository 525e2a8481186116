// SPDX-License-Identifier: MIT
// The shape of a pattern, the same in the song model and in both file formats: 64 rows of one
// 4-byte cell per channel, rows one after another; and the channel counts a song may have.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t RowsPerPattern = 64;
inline constexpr std::size_t CellBytes = 4;

// The channel counts of a song, a MOD module and a KVL module.
inline constexpr std::array<std::uint16_t, 3> ChannelCounts = {4, 6, 8};

constexpr bool IsValidChannelCount(std::size_t channels) {
    return std::find(ChannelCounts.begin(), ChannelCounts.end(), channels) != ChannelCounts.end();
}

constexpr std::size_t PatternBytes(std::size_t channels) {
    return RowsPerPattern * channels * CellBytes;
}

// Byte offset of the cell at pattern, row, channel from the start of the first pattern.
constexpr std::size_t CellOffset(std::size_t channels, std::size_t pattern, std::size_t row,
                                 std::size_t channel) {
    return ((pattern * RowsPerPattern + row) * channels + channel) * CellBytes;
}
