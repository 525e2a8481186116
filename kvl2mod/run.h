// SPDX-License-Identifier: MIT
// kvl2mod's run: from its command line to a MOD module written from a KVL module, or one line
// on the error console saying why not, and the exit code.
#pragma once

#include <span>
#include <string_view>

#include "cli/converter_exit.h"
#include "host/console.h"
#include "project_version.h"

inline constexpr std::string_view Kvl2ModVersion =
    "kvl2mod v" VELDRAN_VERSION_TEXT ", KVL to MOD module converter";
inline constexpr std::string_view Kvl2ModUsage =
    "Usage: kvl2mod [-v] [--sync] [--] SOURCE [TARGET]";

// Converts one KVL module, or shows the help or the version when asked. `arguments` excludes the
// program name. The help, the version and a verbose report go to `out`, every complaint to
// `errors`.
ConverterExit RunKvl2Mod(std::span<const std::string_view> arguments, const Console& out,
                         const Console& errors);
