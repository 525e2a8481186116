// SPDX-License-Identifier: MIT
// A program for the Windows tests: makes a temporary file beside its one argument as the writer
// does (which watches it), writes into it, says its name and waits, holding it open, until Ctrl+C
// ends it. The writer itself is done too soon to be interrupted on cue.
#include <chrono>
#include <string>
#include <thread>

#include "host/console.h"
#include "host/file_io.h"
#include "host/process.h"
#include "host/program_entry.h"

int ProgramEntry(std::span<const std::string_view> arguments) {
    if (arguments.size() != 1) {
        return 1;
    }
    TargetFolder folder;
    TemporaryFile temporary;
    if (OpenTargetFolder(std::string(arguments[0]), folder) != 0 ||
        CreateTemporary(folder, 0, temporary) != 0) {
        return 2;
    }
    const std::uint8_t some[] = {'n', 'e', 'w'};
    const ByteView piece(some);
    if (WriteAll(temporary.File.Handle, std::span(&piece, 1)) != 0 ||
        PrintLine(StandardOutput(), temporary.Watched.Name) != 0) {
        return 3;
    }
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

int ProgramOutOfMemory() {
    return 4;
}
