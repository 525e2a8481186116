/*
 * Escapes bytes in one pass, testing for the backslash before the printable range: it lies within
 * that range and would otherwise be copied without being doubled.
 */
#include "kvldump/escaped_text.h"

#include "kvldump/hex_text.h"

namespace {

constexpr char FirstPrintable = 0x20;  // space
constexpr char LastPrintable = 0x7E;   // tilde
constexpr char Backslash = '\\';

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
            text += "\\x";
            // Where char is signed, a byte such as 0xE9 is negative; the cast makes it 233 again
            // before its digits are written.
            AppendHex(text, static_cast<unsigned char>(byte), 2);
        }
    }
    return text;
}
