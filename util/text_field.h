// SPDX-License-Identifier: MIT
// Fixed-width text fields of module files, and the last-position search used on file names.
// Texts are byte strings of at most 255 characters; no character set conversion takes place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t TextCapacity = 255;

// Only the first Length bytes of a text are ever read. The rest are left as they are, so that
// making a text, or a table of 63 of them, costs nothing for the bytes it does not use; they are
// unsigned characters, which a copy of the whole text may copy whatever they hold.
struct Text {
    std::uint8_t Length = 0;
    std::array<unsigned char, TextCapacity> Bytes;

    std::string_view View() const { return {reinterpret_cast<const char*>(Bytes.data()), Length}; }
};

// The bytes of `field` up to its first NUL (all of them when there is none), padded with
// spaces to exactly the field's width. Fields wider than TextCapacity are cut to it.
Text FixedFieldToText(std::span<const std::uint8_t> field);

// Whether FixedFieldToText drops anything of `field`: a byte other than NUL or space after its
// first NUL (the spaces come back as the padding).
bool DropsTextAfterNul(std::span<const std::uint8_t> field);

// 1-based position of the last `character` in `text`; 0 when it does not occur.
std::size_t LastPosition(std::string_view text, char character);
