// kvl2mod's run: from its command line to a MOD module written from a KVL module, or one line
// on the error console saying why not, and the exit code.
#pragma once

#include <span>
#include <string_view>

#include "project_version.h"
#include "util/console.h"

enum class Kvl2ModExit : int {
    Converted = 0,
    Shown = 0,  // the help or the version, as asked
    Usage = 1,
    CannotOpen = 2,  // the source is missing or not a regular file
    CannotRead = 2,  // the source was found, but a read of it failed
    NotSound = 3,    // not a sound KVL module
    NotHeld = 4,     // no MOD module can hold the song
    CannotWrite = 5,
    OutOfMemory = 6,
    OutputLost = 7,  // the report, the help or the version could not be written out
};

inline constexpr std::string_view Kvl2ModVersion =
    "kvl2mod v" VELDRAN_VERSION_TEXT ", KVL to MOD module converter";
inline constexpr std::string_view Kvl2ModUsage = "Usage: kvl2mod [-v] [--] SOURCE [TARGET]";

// Converts one KVL module, or shows the help or the version when asked. `arguments` excludes the
// program name. The help, the version and a verbose report go to `out`, every complaint to
// `errors`.
Kvl2ModExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                       const Console& errors);
