// SPDX-License-Identifier: MIT
// The parts of a KVL file that a listing shows, read from the file: the header and sample table,
// checked against the file's own size before anything else is read, then the stored patterns.
// The sample bodies are never read, so a listing needs the same memory whatever the samples
// weigh, and a file that is not a KVL module is refused after its first 3,197 bytes. A stream
// (standard input, a pipe a shell hands over) is read to its end in turn, its bodies counted and
// let go, so that its size is known for the checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/file_io.h"
#include "kvl/kvl_reader.h"

enum class ModuleFileStatus : std::uint8_t {
    Read,
    CannotOpen,  // Error says why
    NotRegular,  // a directory, a device, a FIFO...
    Terminal,    // a standard stream that is a terminal: a module is not read there
    CannotRead,  // Error says why
    NotSound,    // Reason says why
};

struct ModuleFile {
    ModuleFileStatus Status = ModuleFileStatus::CannotOpen;
    SystemError Error = 0;
    std::string Reason;
    KvlReadResult Read;  // for Read: the module, its Patterns a view of StoredPatterns
    std::vector<std::uint8_t> StoredPatterns;

    ModuleFile() = default;
    // Moved, the patterns stay where they are and the view with them; a copy would view the
    // bytes of the file it was copied from.
    ModuleFile(ModuleFile&&) = default;
    ModuleFile& operator=(ModuleFile&&) = default;
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;
};

ModuleFile ReadModuleFile(const std::string& name);
