// SPDX-License-Identifier: MIT
#include "host/console.h"

#include <algorithm>
#include <array>
#include <string>

#include "util/host_rules.h"

namespace {

constexpr char LineEnd = '\n';
// The pieces of a line that is written without memory: its parts and the line end.
constexpr std::size_t MostPartsWithoutMemory = 4;

}  // namespace

Console StandardOutput() {
    return {StandardOutputFile()};
}

Console StandardError() {
    return {StandardErrorFile()};
}

// Joins the line and its '\n' in one string, so that PrintText gets both in a single call and
// converts the line end.
SystemError PrintLine(const Console& console, std::string_view line) {
    std::string text;
    text.reserve(line.size() + HostLineEnd.size());
    text.append(line);
    text.push_back(LineEnd);
    return PrintText(console, text);
}

SystemError PrintText(const Console& console, std::string_view text) {
    std::string host;
    // With a one-byte host line end the text goes out as given, without a copy.
    if (HostLineEnd.size() != 1) {
        // Room for growth: 1600 bytes reserve 1700, enough for 100 two-byte line ends; more only
        // make the string grow.
        host.reserve(text.size() + text.size() / 16);
        for (const char byte : text) {
            if (byte == LineEnd) {
                host.append(HostLineEnd);
            } else {
                host.push_back(byte);
            }
        }
        // The view now points into `host`, which is declared outside this block so that it
        // outlives the write.
        text = host;
    }
    return WriteText(console.Handle, text);
}

SystemError PrintLineWithoutMemory(const Console& console,
                                   std::span<const std::string_view> parts) {
    std::array<ByteView, MostPartsWithoutMemory + 1> pieces;
    std::size_t count = 0;
    // Parts past the fourth are dropped, which leaves the fifth piece free for the line end.
    for (const std::string_view part :
         parts.first(std::min(parts.size(), MostPartsWithoutMemory))) {
        pieces[count++] = ByteView(reinterpret_cast<const std::uint8_t*>(part.data()), part.size());
    }
    pieces[count++] =
        ByteView(reinterpret_cast<const std::uint8_t*>(HostLineEnd.data()), HostLineEnd.size());
    return WriteAll(console.Handle, std::span(pieces).first(count));
}
