// SPDX-License-Identifier: MIT
#include "cli/source_bytes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "util/contract.h"

namespace {

// A stream's first block, grown twice over as it fills, up to the most a conversion uses; and
// the piece in which what lies beyond that is read and counted.
constexpr std::size_t FirstStreamBlock = std::size_t{1} << 16;
constexpr std::size_t SkippedPiece = std::size_t{1} << 14;

// Reads a stream to its end into `bytes`: its first `most` bytes kept, the rest counted.
void ReadStream(const OpenFile& file, std::size_t most, SourceBytes& bytes) {
    std::size_t capacity = 0;
    for (;;) {
        // Grows only a full block that is still below `most`. With `most` at 200000 the block goes
        // through 65536, 131072 and 200000 bytes; after that a full block stays as it is and reads
        // go to the skipped piece.
        if (bytes.Count == capacity && capacity < most) {
            const std::size_t grown = std::min(most, std::max(FirstStreamBlock, capacity * 2));
            const BlockHandle block = AllocLargeBlock(static_cast<std::uint32_t>(grown));
            if (block == nullptr) {
                bytes.Status = SourceReadStatus::OutOfMemory;
                return;
            }
            // The first time round Count is 0, so nothing is copied from the null block.
            std::copy_n(bytes.Block, bytes.Count, block);
            // The old block is freed with its own size, so BlockSize may change only after this
            // line.
            FreeLargeBlock(std::exchange(bytes.Block, block), bytes.BlockSize);
            bytes.BlockSize = static_cast<std::uint32_t>(grown);
            capacity = grown;
        }
        ReadResult read;
        if (bytes.Count < capacity) {
            read = ReadNext(file, std::span(bytes.Block + bytes.Count, capacity - bytes.Count));
            bytes.Count += read.Got;
        } else {
            std::array<std::uint8_t, SkippedPiece> skipped;
            read = ReadNext(file, skipped);
        }
        // Kept and skipped bytes both count here, while Count stops at `most`.
        bytes.FileSize += read.Got;
        if (read.Error != 0) {
            bytes.Status = SourceReadStatus::CannotRead;
            bytes.Error = read.Error;
            return;
        }
        if (!read.Complete()) {
            bytes.Status = SourceReadStatus::Read;
            return;
        }
    }
}

}  // namespace

// The source's pointer becomes null so that only one of the two destructors frees the block.
SourceBytes::SourceBytes(SourceBytes&& other) noexcept
    : Status(other.Status),
      Error(other.Error),
      Block(std::exchange(other.Block, nullptr)),
      BlockSize(other.BlockSize),
      Count(other.Count),
      FileSize(other.FileSize) {}

SourceBytes ReadSourceBytes(const std::string& name, std::size_t most) {
    // Block sizes are passed on in 32 bits; a larger `most` would be cut by the casts.
    VELDRAN_EXPECTS(most <= UINT32_MAX);
    SourceBytes bytes;
    SourceFile source = OpenSource(name);
    bytes.Error = source.Error;
    bytes.FileSize = source.Size;
    switch (source.Status) {
        case SourceStatus::Opened:
            break;
        case SourceStatus::CannotOpen:
            bytes.Status = SourceReadStatus::CannotOpen;
            return bytes;
        case SourceStatus::NotRegular:
            bytes.Status = SourceReadStatus::NotRegular;
            return bytes;
        case SourceStatus::Terminal:
            bytes.Status = SourceReadStatus::Terminal;
            return bytes;
    }
    // A stream's length is known only at its end, so it must not reach the path below, which sizes
    // its block from source.Size.
    if (source.InTurn) {
        ReadStream(source.File, most, bytes);
        return bytes;
    }
    // The smaller value is chosen in 64 bits, before the cast: a file of 5000000000 bytes with
    // `most` at 1000000 gives 1000000.
    const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(source.Size, most));
    bytes.Block = AllocLargeBlock(wanted);
    bytes.BlockSize = wanted;
    // An empty file wants 0 bytes, so a null block is no failure there.
    if (wanted != 0 && bytes.Block == nullptr) {
        bytes.Status = SourceReadStatus::OutOfMemory;
        return bytes;
    }
    const ReadResult read = ReadAt(source.File, 0, std::span(bytes.Block, wanted));
    // Closed before the result is looked at, so that a failed read leaves by the return below with
    // the file closed too.
    static_cast<void>(source.File.Close());
    if (read.Error != 0) {
        bytes.Status = SourceReadStatus::CannotRead;
        bytes.Error = read.Error;
        return bytes;
    }
    // Count may be less than BlockSize when the file shrank; BlockSize keeps the allocated size,
    // which the destructor needs.
    bytes.Count = read.Got;
    bytes.Status = SourceReadStatus::Read;
    return bytes;
}
