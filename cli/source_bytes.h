// SPDX-License-Identifier: MIT
// A source file read into memory of the run's own, as a conversion takes it: the file's first
// bytes, as many as the conversion can use, in one block that the run may change (the bodies are
// flipped where they lie). The file is closed once it is read, so that a target named like the
// source can take its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/file_io.h"
#include "util/block_memory.h"
#include "util/byte_view.h"

enum class SourceReadStatus : std::uint8_t {
    Read,
    CannotOpen,   // Error says why
    NotRegular,   // a directory, a device, a FIFO...: refused at once, never waited on
    CannotRead,   // a read failed; Error says why
    OutOfMemory,  // no block for the bytes
};

struct SourceBytes {
    SourceReadStatus Status = SourceReadStatus::CannotOpen;
    SystemError Error = 0;
    BlockHandle Block = nullptr;
    std::size_t Count = 0;       // the bytes read: the file's, up to the most asked for
    std::uint64_t FileSize = 0;  // at the open

    SourceBytes() = default;
    SourceBytes(SourceBytes&& other) noexcept;
    SourceBytes& operator=(SourceBytes&&) = delete;
    SourceBytes(const SourceBytes&) = delete;
    ~SourceBytes() { FreeBlock(Block); }

    ByteView View() const { return ByteView(Block, Count); }
    std::span<std::uint8_t> Writable() { return std::span(Block, Count); }
};

// Opens `name` (OpenSource), reads its first `most` bytes, or all of it when it is shorter, and
// closes it. A file that ends early (it shrank) gives the bytes it had.
SourceBytes ReadSourceBytes(const std::string& name, std::size_t most);
