// The two conversions in process, on bytes in memory, with the same detection, readers and
// writers as the programs: what the oracle holds the readers' readings against.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mod/mod_losses.h"

// veldran's conversion of a MOD file, as a verbose run makes it: the KVL module and the losses
// its report names.
struct VeldranConversion {
    std::string Refusal;  // the converter's message when it refuses the file
    std::string Failure;  // a conversion that went wrong otherwise
    std::vector<std::uint8_t> Kvl;
    LossTally Losses;
    bool Truncated = false;  // the file ends before the data its header promises
};

VeldranConversion VeldranInProcess(std::span<const std::uint8_t> source);

// kvl2mod's conversion of a KVL file; nothing when it does not convert it.
std::optional<std::vector<std::uint8_t>> Kvl2ModInProcess(std::span<const std::uint8_t> kvl);
