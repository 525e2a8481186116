// SPDX-License-Identifier: MIT
// The entry of a program: each program defines ProgramEntry, and the host's own entry (main, or
// wmain on Windows) prepares the process, hands it the arguments as UTF-8 and ends the process
// with the code it returns.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// `arguments` excludes the program name.
int ProgramEntry(std::span<const std::string_view> arguments);

// How the program was started: from a command line, or with files and folders dropped on it (on
// Windows, by Explorer, which gives it a console of its own; a double-click is a drop of
// nothing).
enum class Launch : std::uint8_t {
    Command,
    Dropped,
};

// How this program was started; on POSIX always from a command line.
Launch HowLaunched();
// What ends the program where memory runs out before its run can say so itself (the arguments
// held as UTF-8 take memory too): says so, without taking any, and gives the exit code. Each
// program defines it.
int ProgramOutOfMemory();
