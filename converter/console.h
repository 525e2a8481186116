// Console output: whole lines to a file descriptor, each with one write.
#pragma once

#include <string_view>

struct Console {
    int Fd = 1;
};

void PrintLine(const Console& console, std::string_view line);
