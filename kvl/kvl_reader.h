// SPDX-License-Identifier: MIT
// The KVL reader: gives back a KVL file's fields, or the reason the bytes are not a sound KVL
// module. The header and sample table are checked against the file's size before anything else
// is read, so a reader can refuse a file, or size what it loads, from its first 3,197 bytes. It
// copies nothing large: patterns and bodies are views into the bytes it was given.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kvl/kvl_layout.h"
#include "song/packed_cell.h"
#include "util/text_field.h"

struct KvlSample {
    Text Name;
    std::uint8_t Reserved = 0;
    std::uint8_t Volume = 0;
    std::uint16_t SlotWord = 0;
    std::uint32_t Length = 0;
    std::uint32_t LoopStart = 0;
    std::uint32_t LoopEnd = 0;
    std::span<const std::uint8_t> Body;  // Length unsigned 8-bit bytes
};

struct KvlModule {
    Text Title;
    std::uint8_t PatternCount = 0;  // stored patterns
    std::uint16_t ChannelCount = 0;
    std::array<std::uint8_t, KvlLayout::OrderCount> Orders{};
    // Not cleared when made: the reader sets every field of a sound module, and the loader takes
    // each of them.
    std::array<KvlSample, KvlLayout::SampleRecordCount> Samples;
    std::span<const std::uint8_t> Patterns;  // PatternCount patterns of packed cells
    std::uint64_t FileSize = 0;

    // The bytes of the stored patterns, and where they start in the file.
    std::size_t PatternBytes() const;

    PackedCell Cell(std::size_t pattern, std::size_t row, std::size_t channel) const;
};

// What a program says of a file that is not a sound KVL module, after the file's name and before
// the reader's Reason.
inline constexpr std::string_view NotSoundKvlModule = "is not a sound KVL module: ";

struct KvlReadResult {
    std::string
        Reason;  // why the bytes are not a sound KVL module, in one line; empty when they are
    KvlModule Module;

    bool Ok() const { return Reason.empty(); }
};

// Whether a file begins as a KVL module does, with its signature "KV": a KVL module, sound or
// not, as a folder's files are told apart and a target is judged before it is replaced.
bool HasKvlSignature(std::span<const std::uint8_t> file);

// Every check that the header and sample table allow, against the size of the whole file.
// `header` is the file's first bytes, HeaderSize of them or the whole file when it is shorter.
// The module's Patterns and bodies are left empty.
KvlReadResult ReadKvlHeader(std::span<const std::uint8_t> header, std::uint64_t file_size);

// The reason given for a file of `size` bytes whose header and sample table make `expected`.
std::string SizeMismatchReason(std::uint64_t size, std::uint64_t expected);

// How many of the header bytes that a KVL module holds at fixed values (the zero word, the 255 at
// 35 and the five zero bytes at 38) hold other ones. A sound module may; nothing reads them.
std::size_t UnfixedHeaderBytes(std::span<const std::uint8_t, KvlLayout::HeaderSize> header);

// A whole file in memory: ReadKvlHeader's checks, then the patterns and bodies as views into
// `file`, which must outlive them.
KvlReadResult ReadKvl(std::span<const std::uint8_t> file);

// The second half of ReadKvl: the patterns and bodies of `module`, whose header ReadKvlHeader
// found sound for a file of `file`'s size, as views into `file`.
void ViewKvlData(KvlModule& module, std::span<const std::uint8_t> file);
