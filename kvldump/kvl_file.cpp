// SPDX-License-Identifier: MIT
#include "kvldump/kvl_file.h"

#include <algorithm>

KvlFileHeader ReadKvlFileHeader(const SourceFile& source) {
    std::array<std::uint8_t, KvlLayout::HeaderSize> bytes{};
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.Size, bytes.size()));
    const ReadResult read = ReadAt(source.File, 0, std::span(bytes).first(wanted));
    if (read.Error != 0) {
        return {.Error = read.Error, .Bytes = {}, .Read = {}};
    }
    // A file that shrank while it was read is judged by the bytes it still had.
    const std::uint64_t size = read.Complete() ? source.Size : read.Got;
    // The result is made in its place: a module's fields are some 20 KB, mostly text, and a copy
    // of them cost a small module's conversion more than its cells.
    return {
        .Error = 0, .Bytes = bytes, .Read = ReadKvlHeader(std::span(bytes).first(read.Got), size)};
}

KvlPartRead ReadKvlPart(const OpenFile& file, const KvlFileHeader& header, std::uint64_t offset,
                        std::span<std::uint8_t> destination) {
    const ReadResult read = ReadAt(file, offset, destination);
    if (read.Error != 0) {
        return {.Status = KvlFileStatus::CannotRead, .Error = read.Error, .Reason = {}};
    }
    if (!read.Complete()) {
        // The header was checked against the file's size then; the file has shrunk since.
        return {.Status = KvlFileStatus::NotSound,
                .Error = 0,
                .Reason = SizeMismatchReason(offset + read.Got, header.Read.Module.FileSize)};
    }
    return {};
}
