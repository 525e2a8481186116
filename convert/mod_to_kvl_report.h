// SPDX-License-Identifier: MIT
// The report of a MOD to KVL conversion: one item for each kind of loss the song has, none for
// the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "mod/mod_losses.h"

// The items of a song of `song_length` positions and `channels` channels.
std::vector<LossItem> ModToKvlLossItems(const ModToKvlLosses& tally, std::uint8_t song_length,
                                        std::uint16_t channels);
