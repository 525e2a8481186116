// SPDX-License-Identifier: MIT
// Names between the UTF-8 the programs hold and the UTF-16 of the Windows API. Portable, so that
// both hosts test it. A Windows name may hold a lone surrogate, which no UTF-8 can: it is carried
// as the three bytes UTF-8 would give its code point, so that every name the system hands over
// comes back to it unchanged.
#pragma once

#include <string>
#include <string_view>

// A high surrogate is the first half of a pair: a piece of UTF-16 that ends in one splits it.
inline constexpr char16_t FirstHighSurrogate = 0xD800;
inline constexpr char16_t FirstLowSurrogate = 0xDC00;

inline constexpr char16_t LastLowSurrogate = 0xDFFF;

inline constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= FirstHighSurrogate && unit < FirstLowSurrogate;
}

inline constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= FirstLowSurrogate && unit <= LastLowSurrogate;
}

// The character that `text` (not empty) starts with: its code point and its length in bytes.
// Where no whole character starts (a stray continuation byte, an overlong or cut sequence, a
// code point beyond U+10FFFF), Whole is false, the code point U+FFFD and the length 1. A
// surrogate's code point in three bytes counts as whole here (see above).
struct Utf8Character {
    char32_t Code;
    std::size_t Length;
    bool Whole;
};

Utf8Character FirstUtf8Character(std::string_view text);

std::string Utf8FromUtf16(std::u16string_view wide);

// The reverse. Bytes that form no character (a stray continuation byte, an overlong or cut
// sequence, a code point beyond U+10FFFF) each become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);
