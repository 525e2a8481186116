// SPDX-License-Identifier: MIT
// Block memory: the one way the converter obtains memory beyond its fixed tables.
// Blocks come from the system's allocator in units of 16 bytes; their content is not initialised.
// Nothing here keeps any state: conversions in several threads at once share nothing.
#pragma once

#include <cstddef>
#include <cstdint>

using BlockHandle = std::uint8_t*;

inline constexpr std::uint64_t BlockUnit = 16;

// The number of bytes a request of `size` bytes is given: `size` rounded up to whole units,
// computed without overflow. 0 stays 0.
constexpr std::uint64_t BlockBytesFor(std::uint32_t size) {
    return (std::uint64_t{size} + (BlockUnit - 1)) / BlockUnit * BlockUnit;
}

static_assert(BlockBytesFor(0xFFFFFFFF) == 0x100000000,
              "the largest request rounds without overflow");

// A new block of BlockBytesFor(size) bytes, or null when the system refuses. A size of 0
// gives null without asking the system.
BlockHandle AllocBlock(std::uint32_t size);

// Gives the block back. Null is accepted and ignored. The caller clears its own handle.
void FreeBlock(BlockHandle block);
