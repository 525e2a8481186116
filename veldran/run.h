// SPDX-License-Identifier: MIT
// The converter's run: from the command line's arguments to the target file and the exit code.
#pragma once

#include <span>
#include <string_view>

#include "cli/converter_exit.h"
#include "host/console.h"
#include "host/program_entry.h"
#include "project_version.h"

inline constexpr std::string_view VeldranBanner =
    "VELDRAN v" VELDRAN_VERSION_TEXT ", MOD to KVL module converter";
inline constexpr std::string_view VeldranUsage = "Usage: VELDRAN <modname[.MOD]> [<kvlname[.KVL]>]";

// Runs the conversions of a command line, or shows the help or the version when asked.
// `arguments` excludes the program name. Everything it says goes to `console`, one line per
// message.
ConverterExit RunVeldran(std::span<const std::string_view> arguments, const Console& console,
                         Launch launch = Launch::Command);

// How the converter ends where memory runs out before its run begins: the line that says so, on
// `console`, and the code.
ConverterExit VeldranOutOfMemory(const Console& console);
