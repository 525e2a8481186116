#include "kvldump/escaped_text.h"

namespace {

constexpr char FirstPrintable = 0x20;  // space
constexpr char LastPrintable = 0x7E;   // tilde
constexpr char Backslash = '\\';
constexpr char HexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string EscapedText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        if (byte == Backslash) {
            text += "\\\\";
        } else if (byte >= FirstPrintable && byte <= LastPrintable) {
            text += byte;
        } else {
            const auto value = static_cast<unsigned char>(byte);
            text += "\\x";
            text += HexDigits[value >> 4];
            text += HexDigits[value & 0x0F];
        }
    }
    return text;
}
