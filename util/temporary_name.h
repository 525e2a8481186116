// SPDX-License-Identifier: MIT
// The name of the temporary file a target is written into before it takes the target's place,
// the same on every host: ".veldran-" and six letters or digits, in the target's own folder. The
// pattern is documented, so that whoever finds one left behind (after SIGKILL or a power loss)
// knows what it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The pattern, each X standing for one of TemporaryNameLetters.
inline constexpr std::string_view TemporaryNamePattern = ".veldran-XXXXXX";
inline constexpr std::string_view TemporaryNameLetters = "0123456789abcdefghijklmnopqrstuvwxyz";

// Names tried before giving up, should every one of them be taken.
inline constexpr int TemporaryNameAttempts = 100;

// The next name of a sequence that `state` carries on; a state seeded differently for every run
// (TemporaryNameSeed in file_io.h) gives names that no other run is likely to try at once.
std::string NextTemporaryName(std::uint64_t& state);

// Whether a last component is of that pattern: a file another run is writing, not yet a module.
bool IsTemporaryName(std::string_view component);
