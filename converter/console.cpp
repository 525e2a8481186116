#include "converter/console.h"

#include <string>

#include "util/file_io.h"

void PrintLine(const Console& console, std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    iovec piece{text.data(), text.size()};
    // Nothing can be said about a console that cannot be written to.
    static_cast<void>(WriteAll(console.Fd, std::span(&piece, 1)));
}
