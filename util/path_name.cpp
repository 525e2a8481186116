#include "util/path_name.h"

#include "util/host_rules.h"
#include "util/text_field.h"

namespace {

constexpr std::size_t DrivePrefixSize = 2;  // a letter and ":"

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::size_t LastComponentStart(std::string_view name) {
    const auto separator = name.find_last_of(DirectorySeparators);
    if (separator != std::string_view::npos) {
        return separator + 1;
    }
    if (HostHasDrives && name.size() >= DrivePrefixSize && IsLetter(name[0]) && name[1] == ':') {
        return DrivePrefixSize;
    }
    return 0;
}

std::size_t LastDotInComponent(std::string_view name) {
    const std::size_t start = LastComponentStart(name);
    const std::size_t dot = LastPosition(name.substr(start), '.');
    return dot == 0 ? 0 : start + dot;
}
