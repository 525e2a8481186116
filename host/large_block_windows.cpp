// SPDX-License-Identifier: MIT
// Large blocks on Windows: its large pages are for programs that hold a privilege that users are
// not given, so every block is a plain one.
#include "host/large_block.h"

BlockHandle AllocLargeBlock(std::uint32_t size) {
    return AllocBlock(size);
}

void FreeLargeBlock(BlockHandle block, std::uint32_t) {
    FreeBlock(block);
}
