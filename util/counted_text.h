// SPDX-License-Identifier: MIT
// Counted nouns in messages and reports: "1 sample", "2 samples", "0 bytes".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}
