/*
 * Reads and checks a module's header, keeping its bytes so that a later part that comes up short
 * can be explained by checking them again against the size the file proved to have.
 */
#include "kvl/kvl_file.h"

#include <algorithm>

KvlFileHeader ReadKvlFileHeader(const SourceFile& source) {
    KvlFileHeader header;
    // Compared in 64 bits, so that a huge size is not cut down before the header's length limits
    // it.
    const auto wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(source.Size, header.Bytes.size()));
    const ReadResult read = ReadAt(source.File, 0, std::span(header.Bytes).first(wanted));
    if (read.Error != 0) {
        header.Error = read.Error;
        return header;
    }
    // A file that shrank while it was read is judged by the bytes it still had.
    const std::uint64_t size = read.Complete() ? source.Size : read.Got;
    header.Read = ReadKvlHeader(std::span(header.Bytes).first(read.Got), size);
    header.Status = header.Read.Ok() ? KvlFileStatus::Read : KvlFileStatus::NotSound;
    return header;
}

KvlPartRead ReadKvlPart(const OpenFile& file, const KvlFileHeader& header, std::uint64_t offset,
                        std::span<std::uint8_t> destination) {
    const ReadResult read = ReadAt(file, offset, destination);
    if (read.Error != 0) {
        return {.Status = KvlFileStatus::CannotRead, .Error = read.Error, .Reason = {}};
    }
    if (!read.Complete()) {
        // If 40 of 100 bytes wanted at offset 5000 arrive, the header is judged against a file of
        // 5040 bytes.
        return {.Status = KvlFileStatus::NotSound,
                .Error = 0,
                .Reason = ReadKvlHeader(header.Bytes, offset + read.Got).Reason};
    }
    return {};
}
