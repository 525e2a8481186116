// SPDX-License-Identifier: MIT
// kvl2mod's run: from its command line to a MOD module written from a KVL module, or one line
// on the error console saying why not, and the exit code.
#pragma once

#include <span>
#include <string_view>

#include "cli/converter_exit.h"
#include "host/console.h"
#include "host/program_entry.h"
#include "project_version.h"

inline constexpr std::string_view Kvl2ModVersion =
    "kvl2mod v" VELDRAN_VERSION_TEXT ", KVL to MOD module converter";
inline constexpr std::string_view Kvl2ModUsage =
    "Usage: kvl2mod [-v] [-r] [--sync] [--] SOURCE... [TARGET]";

// Converts the KVL modules of a command line, or shows the help or the version when asked.
// `arguments` excludes the program name. The help, the version, a verbose report and the lines
// that sum up a folder or name a free name go to `out`, every complaint to `errors`.
ConverterExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                         const Console& errors, Launch launch = Launch::Command);

// How kvl2mod ends where memory runs out before its run begins: the line that says so, on
// `errors`, and the code.
ConverterExit Kvl2ModOutOfMemory(const Console& errors);
