// The converter's run: from the command line's arguments to the target file and the exit code.
#pragma once

#include <span>
#include <string_view>

#include "project_version.h"
#include "util/console.h"

enum class VeldranExit : int {
    Converted = 0,
    Shown = 0,  // the help or the version, as asked
    Usage = 1,
    FileNotFound = 2,
    CannotRead = 2,  // the source was found, but a read of it failed
    UnknownType = 3,
    NotRepresentable = 4,
    CannotWrite = 5,
    OutOfMemory = 6,
    OutputLost = 7,  // a message, the help or the version could not be written out
};

inline constexpr std::string_view VeldranBanner =
    "VELDRAN v" VELDRAN_VERSION_TEXT ", MOD to KVL module converter";
inline constexpr std::string_view VeldranUsage = "Usage: VELDRAN <modname[.MOD]> [<kvlname[.KVL]>]";

// Runs one conversion, or shows the help or the version when asked. `arguments` excludes the
// program name. Everything it says goes to `console`, one line per message.
VeldranExit RunVeldran(std::span<const std::string_view> arguments, const Console& console);
