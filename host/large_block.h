// SPDX-License-Identifier: MIT
// Blocks for what a program holds of a file: a source read whole. A large one (256 KB or more)
// comes in huge pages where the system has them, asked for as the system wants to be asked: on
// Linux an aligned anonymous mapping of whole huge pages marked for them, so that reading the
// largest module (4 MB) into it costs two faults rather than a thousand. Any other block, and every
// block on a system without them, is the plain block of util/block_memory.h, which the tests can
// count and refuse.
//
// The library takes its blocks from block memory alone: it may not ask the system for anything,
// and aligning its blocks to huge pages through the allocator made a conversion of the largest
// module in a loop over ten times slower (glibc then maps and faults in every block afresh).
#pragma once

#include <cstdint>

#include "util/block_memory.h"

// The system's huge pages: 2 MB on Linux on x86-64, where the kernel's transparent huge pages
// back aligned memory that is advised to be; none (0) on the other hosts, Windows included, whose
// large pages are for privileged programs only.
#if defined(__linux__) && defined(__x86_64__)
inline constexpr std::uint64_t HugePageBytes = std::uint64_t{2} << 20;
#else
inline constexpr std::uint64_t HugePageBytes = 0;
#endif

// A block of this size or more is large. Below it the zeroing of a whole huge page costs more
// than the faults it saves: reading and writing a file of 128 KB took 5 % longer through a huge
// page, one of 256 KB 14 % less, one of 512 KB 30 % less.
inline constexpr std::uint64_t LargeBlockBytes = std::uint64_t{256} << 10;

// Whether a block of `size` bytes comes in huge pages: a large one, on a host that has them.
constexpr bool InHugePages(std::uint32_t size) {
    return HugePageBytes != 0 && size >= LargeBlockBytes;
}

// The bytes a block of `size` bytes is given: whole huge pages where InHugePages, otherwise what
// block memory gives.
constexpr std::uint64_t LargeBlockBytesFor(std::uint32_t size) {
    static_assert((HugePageBytes & (HugePageBytes - 1)) == 0, "a power of two, or none");
    return InHugePages(size) ? (size + HugePageBytes - 1) & ~(HugePageBytes - 1)
                             : BlockBytesFor(size);
}

// A block of LargeBlockBytesFor(size) bytes, aligned to a huge page where InHugePages; null when
// the system refuses, and for a size of 0.
BlockHandle AllocLargeBlock(std::uint32_t size);

// Gives back the block that AllocLargeBlock gave for `size`. Null is accepted and ignored.
void FreeLargeBlock(BlockHandle block, std::uint32_t size);
