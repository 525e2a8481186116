// SPDX-License-Identifier: MIT
#include "util/block_memory.h"

#include <cstdint>
#include <new>

namespace {

constexpr std::align_val_t BlockAlignment{BlockUnit};

}  // namespace

// The blocks come from operator new, aligned to their unit and without exceptions, and go back
// through the matching delete: a refusal is a null block, and a program that watches its memory
// (the tests do, to count blocks and to refuse them) tells every block from other allocations.
BlockHandle AllocBlock(std::uint32_t size) {
    // Where a size is 32 bits wide, as in WebAssembly, the largest requests round past it.
    if (size == 0 || BlockBytesFor(size) > SIZE_MAX) {
        return nullptr;
    }
    return static_cast<BlockHandle>(::operator new(static_cast<std::size_t>(BlockBytesFor(size)),
                                                   BlockAlignment, std::nothrow));
}

void FreeBlock(BlockHandle block) {
    ::operator delete(block, BlockAlignment, std::nothrow);
}
