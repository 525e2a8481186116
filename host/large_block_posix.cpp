// SPDX-License-Identifier: MIT
// Large blocks on Linux: an anonymous mapping of whole huge pages, advised to be backed by them.
#include <sys/mman.h>

#include <cstdint>

#include "host/large_block.h"

BlockHandle AllocLargeBlock(std::uint32_t size) {
    if (!InHugePages(size)) {
        return AllocBlock(size);
    }
    const auto bytes = static_cast<std::size_t>(LargeBlockBytesFor(size));
    const auto page = static_cast<std::size_t>(HugePageBytes);
    // A mapping starts on an ordinary page: one huge page more, and the ends cut off, leave whole
    // huge pages that start on one, which is what the kernel backs with them.
    void* mapped =
        ::mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    auto* const start = static_cast<std::uint8_t*>(mapped);
    const std::size_t lead = (page - reinterpret_cast<std::uintptr_t>(start) % page) % page;
    if (lead != 0) {
        ::munmap(start, lead);
    }
    ::munmap(start + lead + bytes, page - lead);
    BlockHandle block = start + lead;
    // Advice only: where it is not taken, the block is as good in ordinary pages.
    ::madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(BlockHandle block, std::uint32_t size) {
    if (!InHugePages(size)) {
        FreeBlock(block);
    } else if (block != nullptr) {
        ::munmap(block, static_cast<std::size_t>(LargeBlockBytesFor(size)));
    }
}
