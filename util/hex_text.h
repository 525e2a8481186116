// SPDX-License-Identifier: MIT
// Upper-case hex digits, as every number in a cell, a slot number and an escaped byte are shown.
#pragma once

#include <cstddef>
#include <string>

// Adds the low `digits` hex digits of `value` to `text`, the most significant first.
inline void AppendHex(std::string& text, unsigned value, std::size_t digits) {
    constexpr char HexDigits[] = "0123456789ABCDEF";
    while (digits-- > 0) {
        text += HexDigits[value >> (4 * digits) & 0x0F];
    }
}
