// SPDX-License-Identifier: MIT
// The two conversions in process, on bytes in memory, through the one conversion of each
// direction that the programs use: what the oracle holds the readers' readings against.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "convert/conversion.h"

// veldran's conversion of a MOD file, as a verbose run makes it: the KVL module and the losses
// its report names.
struct VeldranConversion {
    std::string Refusal;  // the converter's message when it refuses the file
    std::string Failure;  // a conversion that went wrong otherwise
    std::vector<std::uint8_t> Kvl;
    std::vector<LossItem> Losses;  // the lines of `veldran -v` after the summary
    bool Warned = false;           // veldran warned that the source is cut short
};

VeldranConversion VeldranInProcess(std::span<const std::uint8_t> source);

// kvl2mod's conversion of a KVL file; nothing when it does not convert it.
std::optional<std::vector<std::uint8_t>> Kvl2ModInProcess(std::span<const std::uint8_t> kvl);

// The lines of `kvl2mod -v` on a KVL file after the summary; none when it does not convert it.
std::vector<LossItem> Kvl2ModLossesInProcess(std::span<const std::uint8_t> kvl);

// The count of the item of `kind` that the report names (the position of a restart position,
// the length of a song length); 0 when it names none.
std::uint32_t Named(const std::vector<LossItem>& named, LossKind kind);

// The round trip `back` with the bytes put back that the report of veldran -v (`named`) names only
// because players read them to guess which tracker made a module: the source's restart byte, where
// the report names it, and the loop length of 0 words of each sample that has one, where the
// report names those. Rendered against the source, this file shows that nothing else changed the
// sound.
std::vector<std::uint8_t> WithGuessedBytesPutBack(std::span<const std::uint8_t> source,
                                                  std::span<const std::uint8_t> back,
                                                  const std::vector<LossItem>& named);

// Whether the conversion of `source` changes the song's sound, so that no render of its round
// trip can be held against the source's: a loss that `named`, the report of veldran -v, names
// and that is heard (not the texts, the restart position or a song length above 128); a file cut
// short, which the KVL module fills with silence; or a loop that ends beyond its sample, which
// the KVL module cuts at the sample's end, as its manual says, without a word.
bool ChangesTheSound(const std::vector<LossItem>& named, std::span<const std::uint8_t> source);
