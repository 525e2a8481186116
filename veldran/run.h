// SPDX-License-Identifier: MIT
// The converter's run: from the command line's arguments to the target file and the exit code.
#pragma once

#include <span>
#include <string_view>

#include "cli/converter_exit.h"
#include "host/console.h"
#include "project_version.h"

inline constexpr std::string_view VeldranBanner =
    "VELDRAN v" VELDRAN_VERSION_TEXT ", MOD to KVL module converter";
inline constexpr std::string_view VeldranUsage = "Usage: VELDRAN <modname[.MOD]> [<kvlname[.KVL]>]";

// Runs one conversion, or shows the help or the version when asked. `arguments` excludes the
// program name. Everything it says goes to `console`, one line per message.
ConverterExit RunVeldran(std::span<const std::string_view> arguments, const Console& console);
