// SPDX-License-Identifier: MIT
// The tests' watch over the process's memory: the global operator new and delete replaced, so that
// a test can count the blocks a conversion holds (block memory takes them with the aligned nothrow
// form of operator new, and nothing else does), refuse blocks above a size, as a system short of
// memory would, and make the Nth allocation of any kind fail. Linked into a test program, it
// watches all of that program's memory; it is off until a test sets a limit or a failure.
#pragma once

#include <cstddef>
#include <cstdint>

// Blocks obtained and not yet given back.
std::size_t BlocksInUse();

// Allocations of any kind made and not yet given back.
std::size_t LiveAllocations();

// Refuse every block whose rounded size is above `bytes`; NoBlockLimit turns it off.
inline constexpr std::uint64_t NoBlockLimit = UINT64_MAX;
void LimitBlockSize(std::uint64_t bytes);

// From now on, allocation number `n` (from 1, counted over every operator new, blocks and the
// C++ library's containers alike) fails, as does every later one; NoFailure turns it off.
// Allocations made so far since the last call are counted by AllocationsSoFar.
inline constexpr std::uint64_t NoFailure = 0;
void FailAllocation(std::uint64_t n);
// The same, with allocation number `n` alone failing and every later one made.
void FailOnlyAllocation(std::uint64_t n);
std::uint64_t AllocationsSoFar();
