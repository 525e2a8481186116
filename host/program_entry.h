// SPDX-License-Identifier: MIT
// The entry of a program: each program defines ProgramEntry, and the host's own entry (main, or
// wmain on Windows) prepares the process, hands it the arguments as UTF-8 and ends the process
// with the code it returns.
#pragma once

#include <span>
#include <string_view>

// `arguments` excludes the program name.
int ProgramEntry(std::span<const std::string_view> arguments);
