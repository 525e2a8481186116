// SPDX-License-Identifier: MIT
// The report of a KVL to MOD conversion: one item for each kind of loss the song has on its way
// into a MOD module, none for the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/conversion.h"
#include "mod/mod_fit.h"

std::vector<LossItem> KvlToModLossItems(std::uint16_t channels, std::size_t unfixed_header_bytes,
                                        const KvlToModLosses& losses);
