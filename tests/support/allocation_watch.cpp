// SPDX-License-Identifier: MIT
#include "tests/support/allocation_watch.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> blocks_in_use{0};
std::atomic<std::size_t> live_allocations{0};
std::atomic<std::uint64_t> largest_block{NoBlockLimit};
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> failing_from{NoFailure};
std::atomic<bool> failing_once{false};

// Whether the allocation being made is to fail.
[[maybe_unused]] bool Refused() {
    const std::uint64_t number = allocations.fetch_add(1) + 1;
    const std::uint64_t from = failing_from.load();
    return from != NoFailure && (failing_once.load() ? number == from : number >= from);
}

[[maybe_unused]] void* Allocate(std::size_t size) {
    void* memory = Refused() ? nullptr : std::malloc(size == 0 ? 1 : size);
    if (memory != nullptr) {
        ++live_allocations;
    }
    return memory;
}

[[maybe_unused]] void Release(void* memory) {
    if (memory != nullptr) {
        --live_allocations;
        std::free(memory);
    }
}

}  // namespace

std::size_t BlocksInUse() {
    return blocks_in_use.load();
}

std::size_t LiveAllocations() {
    return live_allocations.load();
}

void LimitBlockSize(std::uint64_t bytes) {
    largest_block.store(bytes);
}

void FailAllocation(std::uint64_t n) {
    allocations.store(0);
    failing_once.store(false);
    failing_from.store(n);
}

void FailOnlyAllocation(std::uint64_t n) {
    allocations.store(0);
    failing_once.store(true);
    failing_from.store(n);
}

std::uint64_t AllocationsSoFar() {
    return allocations.load();
}

// ThreadSanitizer's runtime has an operator new of its own, which no program may replace: in
// that build the watch only counts nothing, and the tests that need it are not run there.
#ifndef VELDRAN_TSAN_BUILD

// Blocks are what is taken aligned and without exceptions (util/block_memory.cpp).
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    if (size > largest_block.load() || Refused()) {
        return nullptr;
    }
    // malloc's alignment is enough for a block's: 16 bytes on the hosts the tests run on.
    if (static_cast<std::size_t>(alignment) > alignof(std::max_align_t)) {
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block != nullptr) {
        ++blocks_in_use;
        ++live_allocations;
    }
    return block;
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    if (block != nullptr) {
        --blocks_in_use;
        --live_allocations;
        std::free(block);
    }
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void* operator new(std::size_t size) {
    void* memory = Allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept {
    Release(memory);
}

void operator delete(void* memory) noexcept {
    Release(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    Release(memory);
}

void operator delete[](void* memory) noexcept {
    Release(memory);
}

void operator delete[](void* memory, std::size_t) noexcept {
    Release(memory);
}

#endif
