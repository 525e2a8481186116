// SPDX-License-Identifier: MIT
#include "util/text_field.h"

#include <algorithm>

namespace {

// Turns fixed-width fields into space-padded texts, tells whether that loses bytes, and finds a
// character's last position.
constexpr char Space = ' ';

}  // namespace

Text FixedFieldToText(std::span<const std::uint8_t> field) {
    Text text;
    // The cut to 255 comes before the cast, so that a wider field cannot wrap the 8-bit Length:
    // 256 gives 255, not 0.
    text.Length = static_cast<std::uint8_t>(std::min(field.size(), TextCapacity));
    const auto width = field.first(text.Length);
    const auto end = std::find(width.begin(), width.end(), std::uint8_t{0});
    auto out = std::copy(width.begin(), end, text.Bytes.begin());
    std::fill(out, text.Bytes.begin() + text.Length, Space);
    return text;
}

bool DropsTextAfterNul(std::span<const std::uint8_t> field) {
    const auto width = field.first(std::min(field.size(), TextCapacity));
    // Without a NUL this is the end of the width, and the empty range left to search gives false.
    const auto nul = std::find(width.begin(), width.end(), std::uint8_t{0});
    return std::any_of(nul, width.end(), [](std::uint8_t b) { return b != 0 && b != Space; });
}

std::size_t LastPosition(std::string_view text, char character) {
    const auto found = text.rfind(character);
    return found == std::string_view::npos ? 0 : found + 1;
}
