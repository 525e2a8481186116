// SPDX-License-Identifier: MIT
#include "util/escaped_text.h"

#include "util/hex_text.h"
#include "util/host_rules.h"
#include "util/wide_text.h"

namespace {

constexpr unsigned char FirstPrintable = 0x20;  // space
constexpr unsigned char LastPrintable = 0x7E;   // tilde
constexpr unsigned char Delete = 0x7F;
// The C1 controls, which a terminal takes as commands just as it takes the C0 ones (0x9B, CSI,
// starts the same sequences as ESC [), whether a name holds them as bytes or as UTF-8.
constexpr char32_t FirstC1 = 0x80;
constexpr char32_t LastC1 = 0x9F;
constexpr char Backslash = '\\';
constexpr std::string_view EscapedBackslash = "\\\\";
// Where "\" separates directories it is part of how a name reads, and cannot be mistaken for an
// escape: no file name holds a control byte there.
constexpr bool BackslashIsSeparator = DirectorySeparators.find(Backslash) != std::string_view::npos;

void AppendEscapedByte(std::string& text, unsigned char byte) {
    text += "\\x";
    AppendHex(text, byte, 2);
}

}  // namespace

std::string EscapedText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == Backslash) {
            text += EscapedBackslash;
        } else if (byte >= FirstPrintable && byte <= LastPrintable) {
            text += character;
        } else {
            AppendEscapedByte(text, byte);
        }
    }
    return text;
}

std::string DisplayName(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    while (!name.empty()) {
        const auto byte = static_cast<unsigned char>(name.front());
        if (byte > Delete) {
            // Whole UTF-8 characters stay as they are, but for the C1 controls; a byte that is not
            // part of one (a surrogate's form included, which no terminal shows) is escaped.
            const Utf8Character character = FirstUtf8Character(name);
            const bool control = character.Code >= FirstC1 && character.Code <= LastC1;
            const bool shown = character.Whole && !control && !IsHighSurrogate(character.Code) &&
                               !IsLowSurrogate(character.Code);
            for (std::size_t i = 0; i < character.Length; ++i) {
                if (shown) {
                    text += name[i];
                } else {
                    AppendEscapedByte(text, static_cast<unsigned char>(name[i]));
                }
            }
            name.remove_prefix(character.Length);
            continue;
        }
        if (name.front() == Backslash && !BackslashIsSeparator) {
            text += EscapedBackslash;
        } else if (byte < FirstPrintable || byte == Delete) {
            AppendEscapedByte(text, byte);
        } else {
            text += name.front();
        }
        name.remove_prefix(1);
    }
    return text;
}
