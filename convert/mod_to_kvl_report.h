// SPDX-License-Identifier: MIT
// The report of a MOD to KVL conversion: one item for each kind of loss the song has, none for
// the others.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "mod/mod_losses.h"

std::vector<LossItem> ModToKvlLossItems(const ModToKvlLosses& tally);
