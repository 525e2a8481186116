// SPDX-License-Identifier: MIT
#include "host/console.h"

#include <string>

#include "util/host_rules.h"

namespace {

constexpr char LineEnd = '\n';

}  // namespace

Console StandardOutput() {
    return {StandardOutputFile()};
}

Console StandardError() {
    return {StandardErrorFile()};
}

SystemError PrintLine(const Console& console, std::string_view line) {
    std::string text;
    text.reserve(line.size() + HostLineEnd.size());
    text.append(line);
    text.push_back(LineEnd);
    return PrintText(console, text);
}

SystemError PrintText(const Console& console, std::string_view text) {
    std::string host;
    if (HostLineEnd.size() != 1) {
        host.reserve(text.size() + text.size() / 16);
        for (const char byte : text) {
            if (byte == LineEnd) {
                host.append(HostLineEnd);
            } else {
                host.push_back(byte);
            }
        }
        text = host;
    }
    return WriteText(console.Handle, text);
}
