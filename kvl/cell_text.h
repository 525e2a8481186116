// SPDX-License-Identifier: MIT
// Pattern cells as a tracker shows them: "C#2 01 40 B04" for note, instrument (1-based),
// volume and effect with its parameter, all numbers in hex, and "---", "..", "..." for the
// fields a cell leaves empty. Every packed cell has a form of its own, odd values included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "song/packed_cell.h"

// Width of CellText's result: note, instrument, volume and effect, one space apart.
inline constexpr std::size_t CellTextWidth = 13;

// "C-0" for note 0 up to "B-4" for note 59; "---" for no note. The indices 60 to 62 name no
// note and read "?60" to "?62".
std::string NoteName(std::uint8_t note);

std::string CellText(PackedCell cell);
// The same, added to the end of `text`: a pattern row is built without a string per cell.
void AppendCellText(std::string& text, PackedCell cell);

// One line naming every effect code a KVL module uses.
std::string EffectLegend();

// The name of effect code `code` as EffectLegend gives it ("set speed"); empty for a code that
// names no effect.
std::string_view NameOfEffect(EffectCode code);
