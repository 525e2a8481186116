// SPDX-License-Identifier: MIT
// A KVL file read from the disk in the order its checks allow: the header and sample table first,
// checked against the file's own size before anything else is read, then only the parts that a
// program asks for, each straight into memory of the program's own. A read that fails is the
// disk's error; a file that ends before its header says (it shrank while it was read) is not a
// sound module.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "host/file_io.h"
#include "kvl/kvl_layout.h"
#include "kvl/kvl_reader.h"

enum class KvlFileStatus : std::uint8_t {
    Read,
    CannotRead,  // Error says why
    NotSound,    // Reason says why
};

struct KvlFileHeader {
    SystemError Error = 0;  // of a read that failed
    std::array<std::uint8_t, KvlLayout::HeaderSize> Bytes{};
    // The header's fields, or the reason the file is not a sound module.
    KvlReadResult Read;

    KvlFileStatus Status() const {
        return Error != 0 ? KvlFileStatus::CannotRead
                          : (Read.Ok() ? KvlFileStatus::Read : KvlFileStatus::NotSound);
    }
};

// Reads and checks the header and sample table of a source that OpenSource opened.
KvlFileHeader ReadKvlFileHeader(const SourceFile& source);

struct KvlPartRead {
    KvlFileStatus Status = KvlFileStatus::Read;
    SystemError Error = 0;
    std::string Reason;
};

// Reads `destination.size()` bytes at `offset` of the file whose header was read and found sound.
KvlPartRead ReadKvlPart(const OpenFile& file, const KvlFileHeader& header, std::uint64_t offset,
                        std::span<std::uint8_t> destination);
