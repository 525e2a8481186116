// SPDX-License-Identifier: MIT
// A source file read into memory of the run's own, as a conversion takes it: the file's first
// bytes, as many as the conversion can use, in one block that the run may change (the bodies are
// flipped where they lie). The file is closed once it is read, so that a target named like the
// source can take its place. A stream (standard input, a pipe a shell hands over) is read to its
// end before anything is written, so that its writer never meets a reader that has gone, and its
// size is then what it held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/file_io.h"
#include "host/large_block.h"
#include "util/byte_view.h"

enum class SourceReadStatus : std::uint8_t {
    Read,
    CannotOpen,   // Error says why
    NotRegular,   // a directory, a device, a FIFO...: refused at once, never waited on
    Terminal,     // a standard stream that is a terminal: a module is not read there
    CannotRead,   // a read failed; Error says why
    OutOfMemory,  // no block for the bytes
};

// Why a terminal as the source is refused, in "Cannot read NAME: REASON".
inline constexpr std::string_view NotReadFromTerminal = "a module is not read from a terminal";

struct SourceBytes {
    SourceReadStatus Status = SourceReadStatus::CannotOpen;
    SystemError Error = 0;
    BlockHandle Block = nullptr;  // a large block (host/large_block.h) of BlockSize bytes
    std::uint32_t BlockSize = 0;
    std::size_t Count = 0;       // the bytes read: the file's, up to the most asked for
    std::uint64_t FileSize = 0;  // at the open, or all that a stream held

    SourceBytes() = default;
    SourceBytes(SourceBytes&& other) noexcept;
    SourceBytes& operator=(SourceBytes&&) = delete;
    SourceBytes(const SourceBytes&) = delete;
    ~SourceBytes() { FreeLargeBlock(Block, BlockSize); }

    ByteView View() const { return ByteView(Block, Count); }
    std::span<std::uint8_t> Writable() { return std::span(Block, Count); }
};

// Opens `name` (OpenSource), reads its first `most` bytes, or all of it when it is shorter, into
// a large block, and closes it. A file that ends early (it shrank) gives the bytes it had. `most`
// fits in 32 bits.
SourceBytes ReadSourceBytes(const std::string& name, std::size_t most);
