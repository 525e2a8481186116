// Bytes from someone else's file made safe to print: printable ASCII stays as it is, every
// other byte becomes \xNN, and the backslash itself becomes \\, so that a name can never
// drive the terminal and every printed form stands for exactly one byte string.
#pragma once

#include <string>
#include <string_view>

std::string EscapedText(std::string_view bytes);
