// SPDX-License-Identifier: MIT
// Sample bytes between signed and unsigned 8-bit: the same flip of the top bit turns one into the
// other, (b - 128) mod 256, in either direction. A MOD module holds its bodies signed, the song
// model and a KVL module unsigned.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t SignBit = 0x80;

// Flips the sign bit of `count` bytes in place.
void FlipSign(std::uint8_t* bytes, std::size_t count);

// `count` bytes of `source` into `target`, each with its sign bit flipped; the two must not
// overlap.
void FlipSignInto(std::uint8_t* target, const std::uint8_t* source, std::size_t count);
