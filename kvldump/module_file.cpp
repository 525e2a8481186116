// SPDX-License-Identifier: MIT
#include "kvldump/module_file.h"

#include <algorithm>
#include <array>

#include "kvldump/kvl_file.h"
#include "song/song_model.h"

namespace {

// What of a stream is kept: the header and the most stored patterns a KVL module holds; and the
// piece in which the rest is read and counted.
constexpr std::size_t StreamBytesKept = KvlLayout::HeaderSize + PatternStoreSize;
// 16,384 bytes, held as a local array while a stream is read.
constexpr std::size_t SkippedPiece = std::size_t{1} << 14;

ModuleFile Failed(ModuleFileStatus status, SystemError error) {
    ModuleFile file;
    file.Status = status;
    file.Error = error;
    return file;
}

// Error stays 0, since the disk did not fail; Reason carries the explanation.
ModuleFile NotSound(std::string reason) {
    ModuleFile file = Failed(ModuleFileStatus::NotSound, 0);
    file.Reason = std::move(reason);
    return file;
}

ModuleFile ReadModuleStream(const SourceFile& source) {
    std::vector<std::uint8_t> kept(StreamBytesKept);
    ReadResult read = ReadNext(source.File, kept);
    std::uint64_t size = read.Got;
    // Cut to what arrived, so that the zeros of a short stream's buffer are not taken for bytes of
    // the module.
    kept.resize(read.Got);
    std::array<std::uint8_t, SkippedPiece> skipped;
    // A full read means that more may follow, a short one that the stream has ended. With 20,000
    // bytes left after the kept part, the pieces bring 16,384 and 3,616, and the second ends the
    // loop. If the rest is an exact number of pieces, one more read of 0 bytes ends it.
    while (read.Error == 0 && read.Complete()) {
        read = ReadNext(source.File, skipped);
        size += read.Got;
    }
    // `read` holds the last read made, so this covers the first one and those of the loop.
    if (read.Error != 0) {
        return Failed(ModuleFileStatus::CannotRead, read.Error);
    }
    ModuleFile file;
    // A stream can be shorter than a header, and taking more bytes than the span has would be
    // undefined; hence the smaller of the two sizes.
    file.Read =
        ReadKvlHeader(std::span(kept).first(std::min(kept.size(), KvlLayout::HeaderSize)), size);
    if (!file.Read.Ok()) {
        return NotSound(file.Read.Reason);
    }
    // The header was found sound for `size` bytes: its stored patterns are among those kept.
    const auto patterns =
        std::span(kept).subspan(KvlLayout::PatternsOffset, file.Read.Module.PatternBytes());
    file.StoredPatterns.assign(patterns.begin(), patterns.end());
    // The view is set after the copy, because filling StoredPatterns can move its storage, and
    // `kept` is gone when the function returns.
    file.Read.Module.Patterns = file.StoredPatterns;
    file.Status = ModuleFileStatus::Read;
    return file;
}

}  // namespace

ModuleFile ReadModuleFile(const std::string& name) {
    const SourceFile source = OpenSource(name);
    if (source.Status == SourceStatus::NotRegular) {
        return Failed(ModuleFileStatus::NotRegular, 0);
    }
    if (source.Status == SourceStatus::Terminal) {
        return Failed(ModuleFileStatus::Terminal, 0);
    }
    // A stream has to be sorted out before `ReadKvlFileHeader`, which reads at offsets and relies
    // on a size known beforehand.
    if (source.Status == SourceStatus::Opened && source.InTurn) {
        return ReadModuleStream(source);
    }
    if (source.Status != SourceStatus::Opened) {
        return Failed(ModuleFileStatus::CannotOpen, source.Error);
    }

    const KvlFileHeader header = ReadKvlFileHeader(source);
    switch (header.Status()) {
        case KvlFileStatus::CannotRead:
            return Failed(ModuleFileStatus::CannotRead, header.Error);
        case KvlFileStatus::NotSound:
            return NotSound(header.Read.Reason);
        case KvlFileStatus::Read:
            break;
    }
    ModuleFile file;
    file.Read = header.Read;
    // The buffer is sized from a header that has already passed its checks against the file's
    // size.
    file.StoredPatterns.resize(file.Read.Module.PatternBytes());
    const KvlPartRead patterns =
        ReadKvlPart(source.File, header, KvlLayout::PatternsOffset, file.StoredPatterns);
    if (patterns.Status == KvlFileStatus::CannotRead) {
        return Failed(ModuleFileStatus::CannotRead, patterns.Error);
    }
    if (patterns.Status != KvlFileStatus::Read) {
        return NotSound(patterns.Reason);
    }
    file.Read.Module.Patterns = file.StoredPatterns;
    file.Status = ModuleFileStatus::Read;
    return file;
}
