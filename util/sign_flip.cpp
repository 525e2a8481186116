#include "mod/sample_sign.h"

#include "mod/mod_layout.h"

// The bodies are most of a large module, so this loop is most of its conversion. It goes in
// whole chunks of a fixed size, which compilers vectorise already at -O2 and, at -O3, unroll
// too; the bytes after the last whole chunk go one at a time. Built by GCC for x86-64 and the
// GNU C library, it comes in two builds, for AVX2 and for any x86-64, and the program picks one
// at start: AVX2 flips twice the bytes per instruction. Not so with clang, whose version 14
// calls such a function from other files through its resolver as if that were the function.
constexpr std::size_t FlipChunk = 128;  // four AVX2 registers, eight SSE2 ones

#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void FlipSign(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    for (; count - done >= FlipChunk; done += FlipChunk) {
        for (std::size_t k = 0; k < FlipChunk; ++k) {
            bytes[done + k] ^= ModLayout::SignBit;
        }
    }
    for (; done < count; ++done) {
        bytes[done] ^= ModLayout::SignBit;
    }
}
