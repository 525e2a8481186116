// Blocks for what a program holds of a file: a source read whole. A large block (util/
// block_memory.h) comes in huge pages where the system has them, asked for as the system wants to
// be asked: on Linux an aligned anonymous mapping marked for huge pages, so that reading a module
// of 4 MB into it costs three faults rather than a thousand. Any other block, and every block on
// a system without them, is the plain block of util/block_memory.h, which the tests can count and
// refuse.
#pragma once

#include <cstdint>

#include "util/block_memory.h"

// A block of at least `size` bytes, BlockBytesFor(size) of them; null when the system refuses,
// and for a size of 0.
BlockHandle AllocLargeBlock(std::uint32_t size);

// Gives back the block that AllocLargeBlock gave for `size`. Null is accepted and ignored.
void FreeLargeBlock(BlockHandle block, std::uint32_t size);
