// SPDX-License-Identifier: MIT
#include "util/sign_flip.h"

// The bodies are most of a large module, so these loops are most of its conversion. They go in
// whole chunks of a fixed size, which compilers vectorise already at -O2 and, at -O3, unroll
// too; the bytes after the last whole chunk go one at a time. Built by GCC for x86-64 and the
// GNU C library, each comes in two builds, for AVX2 and for any x86-64, and the program picks
// one at start: AVX2 flips twice the bytes per instruction. Not so with clang, whose version 14
// calls such a function from other files through its resolver as if that were the function; nor
// under ThreadSanitizer, whose runtime is not yet there when the resolver runs, before main.
// The copying loop is told that its two buffers do not overlap: checked at run time instead, a
// flip in place would always take the slow way.
constexpr std::size_t FlipChunk = 128;  // four AVX2 registers, eight SSE2 ones

#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__)
#define VELDRAN_FLIP_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELDRAN_FLIP_CLONES
#endif

VELDRAN_FLIP_CLONES
void FlipSign(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    for (; count - done >= FlipChunk; done += FlipChunk) {
        for (std::size_t k = 0; k < FlipChunk; ++k) {
            bytes[done + k] ^= SignBit;
        }
    }
    for (; done < count; ++done) {
        bytes[done] ^= SignBit;
    }
}

VELDRAN_FLIP_CLONES
void FlipSignInto(std::uint8_t* __restrict target, const std::uint8_t* __restrict source,
                  std::size_t count) {
    std::size_t done = 0;
    for (; count - done >= FlipChunk; done += FlipChunk) {
        for (std::size_t k = 0; k < FlipChunk; ++k) {
            target[done + k] = source[done + k] ^ SignBit;
        }
    }
    for (; done < count; ++done) {
        target[done] = source[done] ^ SignBit;
    }
}
