// SPDX-License-Identifier: MIT
// The MOD module's on-disk layout: the 31-sample MOD format, read by the MOD reader and written by
// the MOD writer. All multi-byte numbers are
// big-endian. Offsets are from the start of the file unless they are named "In..." (relative to
// the start of one sample header).
#pragma once

#include <cstddef>
#include <cstdint>

#include "song/pattern_geometry.h"

namespace ModLayout {

inline constexpr std::size_t TitleOffset = 0;
inline constexpr std::size_t TitleSize = 20;

inline constexpr std::size_t SampleHeadersOffset = 20;
inline constexpr std::size_t SampleHeaderSize = 30;
inline constexpr std::size_t SampleCount = 31;

// Where sample header `i` (0 to 30) starts.
constexpr std::size_t SampleHeaderOffset(std::size_t i) {
    return SampleHeadersOffset + i * SampleHeaderSize;
}

inline constexpr std::size_t NameInHeader = 0;
inline constexpr std::size_t NameSize = 22;
inline constexpr std::size_t LengthInHeader = 22;      // 2 bytes, in 2-byte words
inline constexpr std::size_t FinetuneInHeader = 24;    // 1 byte, not used
inline constexpr std::size_t VolumeInHeader = 25;      // 1 byte
inline constexpr std::size_t LoopStartInHeader = 26;   // 2 bytes, in words
inline constexpr std::size_t LoopLengthInHeader = 28;  // 2 bytes, in words; NoLoopWords or 0: none

inline constexpr std::size_t SongLengthOffset = 950;
// Where the song goes on after its end, in trackers that have a restart position; the KVL module
// has none, and its song restarts from position 0.
inline constexpr std::size_t RestartByteOffset = 951;
// What trackers write into the restart byte when there is none, 0 and 127 alike. Players also
// read it to guess which tracker made a module and so which of its quirks to play, so a writer
// gives it the usual value.
inline constexpr std::uint8_t NoRestartValue = 127;
inline constexpr std::size_t OrdersOffset = 952;
inline constexpr std::size_t OrderCount = 128;

inline constexpr std::size_t SignatureOffset = 1080;
inline constexpr std::size_t SignatureSize = 4;

inline constexpr std::size_t HeaderSize = 1084;
inline constexpr std::size_t PatternsOffset = HeaderSize;

// Patterns follow the header in the shape of song/pattern_geometry.h: 64 rows of 4-byte cells.
inline constexpr std::size_t BytesPerWord = 2;
// Lengths and loop points are 16-bit word counts: a sample holds at most 131,070 bytes.
inline constexpr std::uint16_t MaxWords = 0xFFFF;
inline constexpr std::uint32_t MaxSampleBytes = std::uint32_t{MaxWords} * BytesPerWord;
// A loop length of one word is how trackers write "no loop".
inline constexpr std::uint16_t NoLoopWords = 1;

static_assert(SampleHeadersOffset + SampleCount * SampleHeaderSize == SongLengthOffset);
static_assert(OrdersOffset + OrderCount == SignatureOffset);
static_assert(SignatureOffset + SignatureSize == HeaderSize);

}  // namespace ModLayout
