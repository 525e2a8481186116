#include "util/block_memory.h"

#include <cstdlib>

namespace {

std::size_t blocks_in_use = 0;
std::uint64_t largest_block = NoBlockLimit;

}  // namespace

BlockHandle AllocBlock(std::uint32_t size) {
    if (size == 0) {
        return nullptr;
    }
    const std::uint64_t bytes = BlockBytesFor(size);
    if (bytes > largest_block) {
        return nullptr;
    }
    auto* block = static_cast<BlockHandle>(std::malloc(bytes));
    if (block != nullptr) {
        ++blocks_in_use;
    }
    return block;
}

void FreeBlock(BlockHandle block) {
    if (block == nullptr) {
        return;
    }
    std::free(block);
    --blocks_in_use;
}

std::size_t BlocksInUse() {
    return blocks_in_use;
}

void LimitBlockSize(std::uint64_t bytes) {
    largest_block = bytes;
}
