// SPDX-License-Identifier: MIT
#include "host/program_entry.h"
#include "kvldump/dump_run.h"

// The exit code is the DumpExit value itself, so renumbering the enum changes what callers see.
int ProgramEntry(std::span<const std::string_view> arguments) {
    return static_cast<int>(RunKvlDump(arguments, StandardOutput(), StandardError()));
}

int ProgramOutOfMemory() {
    return static_cast<int>(KvlDumpOutOfMemory(StandardError()));
}
