// SPDX-License-Identifier: MIT
// What the fuzz targets share: the check that ends a run with a finding, a memory file that stands
// in for the disk of kvldump's run, and the two conversions run as the programs run them on the
// bytes of a file: veldran's (MOD to KVL) and kvl2mod's (KVL to MOD), with their losses counted.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "convert/conversion.h"
#include "host/file_io.h"
#include "kvl/kvl_reader.h"

using Span = std::span<const std::uint8_t>;
using Bytes = std::vector<std::uint8_t>;

// Aborts with `what` unless `condition` holds: the fuzzer keeps the input as a finding.
void Require(bool condition, const char* what);

// A memory file made once and refilled for every input.
struct MemoryFile {
    int Descriptor;

    explicit MemoryFile(const char* name);
    // The file holding `bytes`, opened as OpenSource opens a source.
    SourceFile Hold(Span bytes) const;
};

// A conversion of bytes in memory, and the target's bytes when it converted.
struct ConversionRun {
    ConversionReport Report;
    std::size_t Patterns = 0;  // stored in the KVL module, or written into the MOD module
    Bytes Target;
};

ConversionRun ConvertWithVeldran(Span mod);
ConversionRun ConvertWithKvl2Mod(Span kvl);

// How many of `kind` the report names; 0 when it has no such item.
std::uint32_t LossCount(const ConversionReport& report, LossKind kind);

// The same song: every field the song model holds, texts without their padding (spaces in KVL,
// NUL bytes in MOD), and patterns alike whether or not an empty one at the end is stored.
bool SameSong(const KvlModule& a, const KvlModule& b);
