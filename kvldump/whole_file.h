// A whole regular file read into memory, or why it could not be: the one read a dump needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

enum class WholeFileStatus : std::uint8_t {
    Read,
    CannotOpen,  // Error holds the errno
    NotRegular,  // a directory, a device, a FIFO...
    CannotRead,  // Error holds the errno
    NotEnoughMemory,
};

struct WholeFile {
    WholeFileStatus Status = WholeFileStatus::CannotOpen;
    int Error = 0;
    std::unique_ptr<std::uint8_t[]> Storage;
    std::size_t Size = 0;  // bytes held; for NotEnoughMemory, the file's size

    std::span<const std::uint8_t> Bytes() const { return {Storage.get(), Size}; }
};

WholeFile ReadWholeFile(const std::string& name);
