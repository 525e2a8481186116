// SPDX-License-Identifier: MIT
// The command line of kvldump: which file to show and how much of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kvl/kvl_listing.h"
#include "project_version.h"

enum class DumpAction : std::uint8_t {
    Dump,
    Help,
    Version,
    Usage,  // the command line is wrong; Problem says how
};

struct DumpOptions {
    DumpAction Action = DumpAction::Dump;
    ListingPart Part = ListingPart::Everything;  // for OnePattern, the pattern Pattern
    std::uint32_t Pattern = 0;  // above every stored pattern when the number was too large
    std::string PatternText;    // as it was typed, for messages
    std::string File;
    std::string Problem;  // for DumpAction::Usage: what is wrong, without the program's name
};

inline constexpr std::string_view DumpVersion =
    "kvldump v" VELDRAN_VERSION_TEXT ", KVL module lister";
inline constexpr std::string_view DumpUsageLine =
    "Usage: kvldump [--pattern N | --no-patterns] [--] FILE";

// Options and FILE in any order; "--" ends the options. Reading from the left, -h or -V answers at
// once, and a command line that is wrong stops at its first fault.
DumpOptions ParseDumpOptions(std::span<const std::string_view> arguments);
