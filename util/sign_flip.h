// MOD sample bytes are signed 8-bit, the model's are unsigned: the same flip of the top bit
// turns one into the other, (b - 128) mod 256, in either direction.
#pragma once

#include <cstddef>
#include <cstdint>

// Flips the sign bit of `count` bytes in place.
void FlipSign(std::uint8_t* bytes, std::size_t count);
