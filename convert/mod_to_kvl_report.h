// The report of a MOD to KVL conversion: one item for each kind of loss the song has, none for
// the others, and the patterns as its summary counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "mod/mod_losses.h"

// "3 of 4 patterns stored": the patterns read, and those of them that the KVL module stores.
std::string PatternsStored(std::size_t read, std::size_t stored);

// The items of a song of `song_length` positions and `channels` channels.
std::vector<LossItem> ModToKvlLossItems(const ModToKvlLosses& tally, std::uint8_t song_length,
                                        std::uint16_t channels);
