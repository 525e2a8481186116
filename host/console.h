// SPDX-License-Identifier: MIT
// Console output: whole lines to standard output or standard error, each message with one write,
// ended by the host's own line terminator.
#pragma once

#include <span>
#include <string_view>

#include "host/file_io.h"

struct Console {
    NativeFile Handle = NoFile;
};

Console StandardOutput();
Console StandardError();

// One line; 0, or the error that kept it from the console.
[[nodiscard]] SystemError PrintLine(const Console& console, std::string_view line);

// Text made of whole lines, each ended by '\n', written at once with the host's line ends.
[[nodiscard]] SystemError PrintText(const Console& console, std::string_view text);

// One line made of `parts`, written as it is, without taking any memory: what says that memory
// ran out. Its bytes go out unconverted (on Windows too), so it is for plain ASCII words.
[[nodiscard]] SystemError PrintLineWithoutMemory(const Console& console,
                                                 std::span<const std::string_view> parts);
