// The run of kvldump: from its command line to a listing of one KVL module on standard output,
// or one line on the error console saying why not, and the exit code.
#pragma once

#include <span>
#include <string_view>

#include "util/console.h"

enum class DumpExit : int {
    Shown = 0,
    Usage = 1,
    CannotOpen = 2,
    NotSound = 3,
    CannotWrite = 4,  // the listing or the help could not be written out, e.g. to a full disk
};

// `arguments` excludes the program name. The listing and the help go to `out`, every
// complaint to `errors`.
DumpExit RunKvlDump(std::span<const std::string_view> arguments, const Console& out,
                    const Console& errors);
