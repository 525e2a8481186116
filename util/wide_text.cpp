// SPDX-License-Identifier: MIT
#include "util/wide_text.h"

#include <array>
#include <cstdint>

namespace {

// Converts between UTF-8 and UTF-16 one code point at a time. Towards UTF-8, Utf8FromUtf16 joins
// surrogate pairs and AppendUtf8 writes the bytes; the other way, FirstUtf8Character decodes the
// front of the text and AppendUtf16 writes one unit or a pair. The table of lead bytes serves both
// encoding and decoding, so a change to it alters both directions.
constexpr char32_t LastOneByte = 0x7F;
constexpr char32_t LastTwoBytes = 0x7FF;
constexpr char32_t LastThreeBytes = 0xFFFF;
constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr char32_t FirstSupplementary = 0x10000;
constexpr char16_t Replacement = 0xFFFD;
constexpr unsigned SurrogateBits = 10;
constexpr char32_t SurrogatePayload = 0x3FF;

constexpr unsigned ContinuationBits = 6;
constexpr std::uint8_t ContinuationMark = 0x80;
constexpr std::uint8_t ContinuationMask = 0xC0;
constexpr std::uint8_t ContinuationPayload = 0x3F;

// The lead byte of a sequence of each length: the bits that mark it, the mask that finds them,
// and the smallest code point that needs that length (anything less is an overlong form).
struct LeadByte {
    std::uint8_t Mark;
    std::uint8_t Mask;
    char32_t Smallest;
};
constexpr std::array<LeadByte, 3> LongerLeads = {{
    {0xC0, 0xE0, LastOneByte + 1},
    {0xE0, 0xF0, LastTwoBytes + 1},
    {0xF0, 0xF8, LastThreeBytes + 1},
}};

void AppendUtf8(std::string& text, char32_t code) {
    const auto put = [&](unsigned value) { text.push_back(static_cast<char>(value)); };
    const auto continuation = [](char32_t value, unsigned shift) {
        return ContinuationMark | ((value >> shift) & ContinuationPayload);
    };
    if (code <= LastOneByte) {
        put(code);
    } else if (code <= LastTwoBytes) {
        put(LongerLeads[0].Mark | (code >> ContinuationBits));
        put(continuation(code, 0));
    } else if (code <= LastThreeBytes) {
        // For U+20AC: 0xE0 | 0x2 is 0xE2, then the two lower groups of six bits give 0x82 and
        // 0xAC.
        put(LongerLeads[1].Mark | (code >> (2 * ContinuationBits)));
        put(continuation(code, ContinuationBits));
        put(continuation(code, 0));
    } else {
        put(LongerLeads[2].Mark | (code >> (3 * ContinuationBits)));
        put(continuation(code, 2 * ContinuationBits));
        put(continuation(code, ContinuationBits));
        put(continuation(code, 0));
    }
}

void AppendUtf16(std::u16string& wide, char32_t code) {
    if (code < FirstSupplementary) {
        wide.push_back(static_cast<char16_t>(code));
        return;
    }
    // The offset has at most 20 bits, ten for each half. U+1F600 leaves 0xF600, whose upper bits
    // 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
    const char32_t offset = code - FirstSupplementary;
    wide.push_back(static_cast<char16_t>(FirstHighSurrogate + (offset >> SurrogateBits)));
    wide.push_back(static_cast<char16_t>(FirstLowSurrogate + (offset & SurrogatePayload)));
}

}  // namespace

Utf8Character FirstUtf8Character(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead <= LastOneByte) {
        return {lead, 1, true};
    }
    // The index of a form is one less than its number of continuation bytes. A stray continuation
    // byte or a lead from 0xF8 up matches no form and falls out to the replacement.
    for (std::size_t extra = 1; extra <= LongerLeads.size(); ++extra) {
        const LeadByte& form = LongerLeads[extra - 1];
        if ((lead & form.Mask) != form.Mark) {
            continue;
        }
        if (text.size() <= extra) {
            break;
        }
        // The inverted mask also clears the zero bit after the mark, which leaves just the
        // payload: 0xE2 gives 0x2.
        char32_t code = lead & static_cast<std::uint8_t>(~form.Mask);
        for (std::size_t i = 1; i <= extra; ++i) {
            const auto byte = static_cast<std::uint8_t>(text[i]);
            if ((byte & ContinuationMask) != ContinuationMark) {
                // A length of 1 gives up the lead byte alone, so that a good character after it
                // survives: 0xE2 0x41 becomes U+FFFD and then 'A'.
                return {Replacement, 1, false};
            }
            code = (code << ContinuationBits) | (byte & ContinuationPayload);
        }
        // Overlong forms show only once decoded: 0xC0 0xAF comes to 0x2F, below the 0x80 that two
        // bytes are for.
        if (code < form.Smallest || code > LastCodePoint) {
            break;
        }
        return {code, extra + 1, true};
    }
    return {Replacement, 1, false};
}

std::string Utf8FromUtf16(std::u16string_view wide) {
    std::string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t code = wide[i];
        // A high surrogate at the end, or one with no low surrogate after it, stays as it is, and
        // AppendUtf8 gives it three bytes: 0xD800 becomes 0xED 0xA0 0x80.
        if (IsHighSurrogate(code) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
            code = FirstSupplementary + ((code - FirstHighSurrogate) << SurrogateBits) +
                   (wide[i + 1] - FirstLowSurrogate);
            ++i;
        }
        AppendUtf8(text, code);
    }
    return text;
}

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string wide;
    // Enough for any input, as no sequence gives more units than it has bytes: four bytes give two
    // units, shorter ones give one.
    wide.reserve(text.size());
    while (!text.empty()) {
        const Utf8Character decoded = FirstUtf8Character(text);
        AppendUtf16(wide, decoded.Code);
        // Length is at least 1 even for a bad byte, so the loop always ends.
        text.remove_prefix(decoded.Length);
    }
    return wide;
}
