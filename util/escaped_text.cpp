#include "util/escaped_text.h"

#include "util/hex_text.h"
#include "util/host_rules.h"

namespace {

constexpr unsigned char FirstPrintable = 0x20;  // space
constexpr unsigned char LastPrintable = 0x7E;   // tilde
constexpr unsigned char Delete = 0x7F;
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
    for (const char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == Backslash && !BackslashIsSeparator) {
            text += EscapedBackslash;
        } else if (byte < FirstPrintable || byte == Delete) {
            AppendEscapedByte(text, byte);
        } else {
            text += character;
        }
    }
    return text;
}
