// SPDX-License-Identifier: MIT
#include "util/temporary_name.h"

namespace {

// Makes names for temporary files and recognises them again, both from the one
// TemporaryNamePattern, so that the two agree on the length, the fixed part and the letters.
constexpr char Placeholder = 'X';

// The next of a sequence of well-mixed numbers: splitmix64, whose constants these are.
constexpr std::uint64_t MixStep = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t MixFirst = 0xBF58476D1CE4E5B9u;
constexpr std::uint64_t MixSecond = 0x94D049BB133111EBu;

std::uint64_t NextMixed(std::uint64_t& state) {
    state += MixStep;
    std::uint64_t mixed = state;
    mixed = (mixed ^ (mixed >> 30)) * MixFirst;
    mixed = (mixed ^ (mixed >> 27)) * MixSecond;
    return mixed ^ (mixed >> 31);
}

}  // namespace

std::string NextTemporaryName(std::uint64_t& state) {
    std::string name(TemporaryNamePattern);
    std::uint64_t bits = NextMixed(state);
    for (char& character : name) {
        if (character == Placeholder) {
            // Takes the letters as base-36 digits, lowest first: bits of 75 would give '3' (75 %
            // 36), then '2' (75 / 36), then zeros. Six such digits use about 31 of the 64 bits.
            character = TemporaryNameLetters[bits % TemporaryNameLetters.size()];
            bits /= TemporaryNameLetters.size();
        }
    }
    return name;
}

bool IsTemporaryName(std::string_view component) {
    // Equal lengths keep i within both strings in the loop below.
    if (component.size() != TemporaryNamePattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < component.size(); ++i) {
        const bool fits = TemporaryNamePattern[i] == Placeholder
                              ? TemporaryNameLetters.find(component[i]) != std::string_view::npos
                              : component[i] == TemporaryNamePattern[i];
        if (!fits) {
            return false;
        }
    }
    return true;
}
