// SPDX-License-Identifier: MIT
#include "host/program_entry.h"
#include "kvl2mod/run.h"

// The cast turns the run's own result into the plain int that this entry point gives back.
int ProgramEntry(std::span<const std::string_view> arguments) {
    return static_cast<int>(
        RunKvl2Mod(arguments, StandardOutput(), StandardError(), HowLaunched()));
}

int ProgramOutOfMemory() {
    return static_cast<int>(Kvl2ModOutOfMemory(StandardError()));
}
