// SPDX-License-Identifier: MIT
#include "cli/source_bytes.h"

#include <algorithm>
#include <utility>

SourceBytes::SourceBytes(SourceBytes&& other) noexcept
    : Status(other.Status),
      Error(other.Error),
      Block(std::exchange(other.Block, nullptr)),
      Count(other.Count),
      FileSize(other.FileSize) {}

SourceBytes ReadSourceBytes(const std::string& name, std::size_t most) {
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
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(source.Size, most));
    bytes.Block = AllocBlock(static_cast<std::uint32_t>(wanted));
    if (wanted != 0 && bytes.Block == nullptr) {
        bytes.Status = SourceReadStatus::OutOfMemory;
        return bytes;
    }
    const ReadResult read = ReadAt(source.File, 0, std::span(bytes.Block, wanted));
    static_cast<void>(source.File.Close());
    if (read.Error != 0) {
        bytes.Status = SourceReadStatus::CannotRead;
        bytes.Error = read.Error;
        return bytes;
    }
    bytes.Count = read.Got;
    bytes.Status = SourceReadStatus::Read;
    return bytes;
}
