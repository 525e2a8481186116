// SPDX-License-Identifier: MIT
// Bytes made safe to print, so that text from a file or a command line can never drive the
// terminal or split a one-line message, and every printed form stands for one byte string.
#pragma once

#include <string>
#include <string_view>

// A module's own text (a title, a sample name): printable ASCII stays as it is, every other byte
// becomes \xNN and the backslash itself \\.
std::string EscapedText(std::string_view bytes);

// A file name in a message: control bytes (0x00-0x1F, 0x7F), the C1 controls (0x80-0x9F as
// bytes, and U+0080-U+009F in UTF-8) and every byte that is not part of a whole UTF-8 character
// become \xNN, and, where "\" is not a directory separator, the backslash becomes \\; every
// other character, UTF-8 included, stays.
std::string DisplayName(std::string_view name);
