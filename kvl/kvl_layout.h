// SPDX-License-Identifier: MIT
// The KVL module's on-disk layout, written by the KVL writer and read by the KVL reader. All
// multi-byte numbers are little-endian; offsets are from the start of the file unless they are
// named "In..." (relative to one sample record or text field).
#pragma once

#include <cstddef>
#include <cstdint>

#include "song/pattern_geometry.h"

namespace KvlLayout {

inline constexpr std::uint8_t Signature[] = {0x4B, 0x56};  // "KV"
inline constexpr std::size_t SignatureOffset = 0;
inline constexpr std::size_t SignatureSize = 2;
inline constexpr std::size_t ZeroWordOffset = 2;  // always 0
inline constexpr std::size_t ZeroWordSize = 2;
inline constexpr std::size_t TitleOffset = 4;  // a text field
inline constexpr std::size_t PatternCountOffset = 34;
inline constexpr std::size_t MarkerOffset = 35;  // always MarkerValue
inline constexpr std::uint8_t MarkerValue = 255;
inline constexpr std::size_t ChannelCountOffset = 36;  // 2 bytes
inline constexpr std::size_t ZeroBytesOffset = 38;     // ZeroBytesCount bytes, always 0
inline constexpr std::size_t ZeroBytesCount = 5;
inline constexpr std::size_t OrdersOffset = 43;
inline constexpr std::size_t OrderCount = 256;
inline constexpr std::size_t SampleRecordsOffset = 299;
inline constexpr std::size_t SampleRecordSize = 46;
inline constexpr std::size_t SampleRecordCount = 63;
// The stored patterns, in the shape of song/pattern_geometry.h, then the bodies, unsigned.
inline constexpr std::size_t PatternsOffset = 3197;

// A text field: a length byte, then the characters, then zero bytes to the field's end.
inline constexpr std::size_t TextFieldSize = 30;
inline constexpr std::size_t TextLengthInField = 0;
inline constexpr std::size_t TextBytesInField = 1;
inline constexpr std::size_t TextFieldCapacity = TextFieldSize - TextBytesInField;

// One sample record.
inline constexpr std::size_t NameInRecord = 0;  // a text field
inline constexpr std::size_t ReservedInRecord = 30;
inline constexpr std::size_t VolumeInRecord = 31;
inline constexpr std::size_t SlotWordInRecord = 32;   // 2 bytes
inline constexpr std::size_t LengthInRecord = 34;     // 4 bytes
inline constexpr std::size_t LoopStartInRecord = 38;  // 4 bytes
inline constexpr std::size_t LoopEndInRecord = 42;    // 4 bytes

inline constexpr std::size_t HeaderSize = PatternsOffset;

static_assert(ZeroWordOffset + ZeroWordSize == TitleOffset);
static_assert(TitleOffset + TextFieldSize == PatternCountOffset);
static_assert(ZeroBytesOffset + ZeroBytesCount == OrdersOffset);
static_assert(OrdersOffset + OrderCount == SampleRecordsOffset);
static_assert(LoopEndInRecord + 4 == SampleRecordSize);
static_assert(SampleRecordsOffset + SampleRecordCount * SampleRecordSize == PatternsOffset);

}  // namespace KvlLayout
