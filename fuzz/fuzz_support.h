// What the fuzz targets share: the check that ends a run with a finding, memory files that stand
// in for the disk, and the two conversions run on bytes in memory the way the programs run them
// on files: veldran's (MOD to KVL) and kvl2mod's (KVL to MOD).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kvl2mod/conversion.h"
#include "mod/mod_losses.h"
#include "mod/mod_reader.h"
#include "util/file_io.h"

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

// veldran's conversion of MOD bytes: the load with its loss tally, and the KVL file it writes
// when the load succeeds.
struct VeldranRun {
    std::uint16_t Channels = 0;  // 0 when the layout is unknown
    LoadResult Loaded;
    ModToKvlLosses Losses;
    Bytes Kvl;
};

VeldranRun ConvertWithVeldran(const MemoryFile& file, Span mod);

// kvl2mod's conversion of KVL bytes, counting its losses, and the MOD file it writes when it
// converts.
struct Kvl2ModRun {
    KvlConversion Conversion;
    std::size_t PatternsWritten = 0;
    Bytes Mod;
};

Kvl2ModRun ConvertWithKvl2Mod(const MemoryFile& file, Span kvl);
