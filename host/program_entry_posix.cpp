// SPDX-License-Identifier: MIT
// The entry of a program on a POSIX system, where the arguments already are bytes.
#include <new>
#include <string_view>
#include <vector>

#include "host/process.h"
#include "host/program_entry.h"

int main(int argc, char** argv) {
    PrepareProcess();
    try {
        const std::vector<std::string_view> arguments(argv + 1, argv + argc);
        return ProgramEntry(arguments);
    } catch (const std::bad_alloc&) {
        return ProgramOutOfMemory();
    }
}

Launch HowLaunched() {
    return Launch::Command;
}
