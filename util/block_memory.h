// Block memory: the one way the converter obtains memory beyond its fixed tables.
// Blocks come from the system's allocator in units of 16 bytes; their content is not initialised.
// A large block, on a host with huge pages, comes as whole huge pages instead, aligned to them.
// Nothing here keeps any state: conversions in several threads at once share nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/host_rules.h"

using BlockHandle = std::uint8_t*;

inline constexpr std::uint64_t BlockUnit = 16;

// A block of this size or more is large: a module's bytes, a converted module. Filling one costs
// a fault for every ordinary page it spans (a thousand for the largest module), where whole huge
// pages cost one for every 2 MB; below a megabyte the zeroing of a whole huge page costs more
// than the faults it saves.
inline constexpr std::uint64_t LargeBlockBytes = std::uint64_t{1} << 20;

// Whether a request of `size` bytes is taken as whole huge pages: a large one, on a host that
// has them.
constexpr bool InHugePages(std::uint32_t size) {
    return HostHugePageBytes != 0 && size >= LargeBlockBytes;
}

// What a block of `size` bytes is aligned to and made of whole units of.
constexpr std::uint64_t BlockAlignmentFor(std::uint32_t size) {
    return InHugePages(size) ? HostHugePageBytes : BlockUnit;
}

// The number of bytes a request of `size` bytes is given: `size` rounded up to whole units (to
// whole huge pages where InHugePages), computed without overflow. 0 stays 0.
constexpr std::uint64_t BlockBytesFor(std::uint32_t size) {
    const std::uint64_t unit = BlockAlignmentFor(size);
    return (std::uint64_t{size} + (unit - 1)) / unit * unit;
}

static_assert(BlockBytesFor(0xFFFFFFFF) == 0x100000000,
              "the largest request rounds without overflow");

// A new block of BlockBytesFor(size) bytes, aligned to BlockAlignmentFor(size), or null when the
// system refuses. A size of 0 gives null without asking the system. A block in huge pages gets
// them where the system backs aligned memory with them by itself; where it waits to be asked,
// only a program can ask (host/large_block.h).
BlockHandle AllocBlock(std::uint32_t size);

// Gives back the block that AllocBlock gave for `size`. Null is accepted and ignored. The caller
// clears its own handle.
void FreeBlock(BlockHandle block, std::uint32_t size);
