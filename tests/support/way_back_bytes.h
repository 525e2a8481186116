// SPDX-License-Identifier: MIT
// The fifth and sixth laws of the way back, by the tests' own rules. The fifth: where the way back
// R = kvl2mod(veldran(S)) of a MOD module S differs from S, every differing byte falls in a class
// of loss that veldran -v names on S, with the count of that class in S, and veldran names no
// such class that S does not have. The sixth: kvl2mod's report on the KVL module that veldran
// made names nothing that veldran's report on S did not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "convert/conversion.h"

// What the classifier finds where R differs from S. Bytes that one of the two has and the other
// has not count as differing (the way back stores no bytes after the last sample; a short source
// comes back filled with silence).
struct WayBackBytes {
    std::size_t Differing = 0;
    std::size_t Named = 0;  // differing bytes that fall in a class (or the short source's)
    // The first places of differing bytes that no class explains.
    std::vector<std::string> Unexplained;
    // Each class's count in S as veldran -v must give it: the cells, samples or texts of that
    // class, the restart position's number, the bytes after the samples, 1 for a single byte.
    std::map<LossKind, std::uint32_t> Counts;
    bool Short = false;  // S ends before the data its header promises
};

// Classifies the differences of `back` (R) from `source` (S). Both must have whole MOD headers.
WayBackBytes ClassifyWayBack(std::span<const std::uint8_t> source,
                             std::span<const std::uint8_t> back);

// Empty when the fifth law holds for S, R and the items of veldran -v on S (`named`), with
// `warned` whether veldran said that S is cut short; otherwise what breaks it.
std::string FifthLawFault(const WayBackBytes& found, const std::vector<LossItem>& named,
                          bool warned);

// Empty when kvl2mod's items on veldran's KVL module of S (`kvl2mod`) name only what veldran's
// report on S implies, by the tests' own rule: a loop that veldran cut to one word at its
// sample's end, which a MOD loop cannot be, comes back two words long, past the end.
std::string SixthLawFault(std::span<const std::uint8_t> source,
                          const std::vector<LossItem>& kvl2mod);
