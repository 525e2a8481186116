// SPDX-License-Identifier: MIT
#include "host/program_entry.h"
#include "veldran/run.h"

// Passes the program's start, and its running out of memory, on to the converter with standard
// output as the console, and returns the resulting ConverterExit as an int.
int ProgramEntry(std::span<const std::string_view> arguments) {
    return static_cast<int>(RunVeldran(arguments, StandardOutput(), HowLaunched()));
}

int ProgramOutOfMemory() {
    return static_cast<int>(VeldranOutOfMemory(StandardOutput()));
}
