// SPDX-License-Identifier: MIT
// The run of kvldump: from its command line to a listing of one KVL module on standard output,
// or one line on the error console saying why not, and the exit code.
#pragma once

#include <span>
#include <string_view>

#include "host/console.h"

enum class DumpExit : int {
    Shown = 0,  // the listing, the help or the version
    Usage = 1,
    CannotOpen = 2,
    NotSound = 3,
    CannotWrite = 4,  // the listing, the help or the version could not be written out
    OutOfMemory = 6,  // as with kvldump's siblings
};

// `arguments` excludes the program name. The listing, the help and the version go to `out`,
// every complaint to `errors`.
DumpExit RunKvlDump(std::span<const std::string_view> arguments, const Console& out,
                    const Console& errors);

// How kvldump ends where memory runs out before its run begins: the line that says so, on
// `errors`, and the code.
DumpExit KvlDumpOutOfMemory(const Console& errors);
