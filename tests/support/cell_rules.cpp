// SPDX-License-Identifier: MIT
#include "tests/support/cell_rules.h"

#include <algorithm>

namespace {

// Works out the expected cell in each direction by plain walks over the header's tables. The
// forward way takes its note from NoteOfPeriod and one entry of EffectRules; the way back searches
// those same rules by code. The functions keep no state, so they can be called in any order.
constexpr std::uint8_t NoEffectCode = 15;
constexpr std::uint8_t SetVolume = 12;
constexpr std::uint8_t PatternBreak = 13;

}  // namespace

std::uint8_t NoteOfPeriod(std::uint16_t period) {
    std::uint8_t note = 63;
    // Without this test a period of 0 would match every entry and end as note 59.
    if (period != 0) {
        for (std::size_t index = 0; index < TablePeriods.size(); ++index) {
            if (TablePeriods[index] >= period) {
                note = static_cast<std::uint8_t>(index);
            }
        }
    }
    return note;
}

KvlCell ExpectedKvlCell(const ModCell& mod) {
    KvlCell kvl{.Note = NoteOfPeriod(mod.Period)};
    // One-based becomes zero-based in seven bits: 1 gives 0, while 0 gives 255 and then 127.
    kvl.Instrument = static_cast<std::uint8_t>((mod.Instrument + 255) % 256 & 0x7F);
    const EffectRule rule = EffectRules[mod.Effect & 0x0F];
    if (mod.Effect == 0 && mod.Parameter == 0) {
        return kvl;
    }
    if (mod.Effect == SetVolume) {
        kvl.Volume = static_cast<std::uint8_t>(std::min(mod.Parameter & 0x7F, 64));
    } else if (mod.Effect == PatternBreak) {
        kvl.Code = rule.Code;
        kvl.Parameter = 0;
    } else if (rule.KeepsParameter) {
        kvl.Code = rule.Code;
        kvl.Parameter = mod.Parameter;
    }
    return kvl;
}

ModCell ExpectedModCell(const KvlCell& kvl) {
    ModCell mod;
    mod.Period = kvl.Note < TrackerPeriods.size() ? TrackerPeriods[kvl.Note] : 0;
    mod.Instrument = kvl.Instrument == 127 ? 0 : static_cast<std::uint8_t>(kvl.Instrument + 1);
    int effect = -1;
    for (std::size_t number = 0; number < EffectRules.size(); ++number) {
        // Effects 8, 12 and 14 share code 15, so without the second test a cell with no effect
        // would become effect 14.
        if (EffectRules[number].Code == kvl.Code && kvl.Code != NoEffectCode) {
            effect = static_cast<int>(number);
        }
    }
    if (effect == 0 && kvl.Parameter == 0) {
        effect = -1;  // an arpeggio of nothing is an empty cell's effect
    }
    // The MOD cell has one effect field, so a translated effect wins over the cell's volume.
    if (effect >= 0) {
        mod.Effect = static_cast<std::uint8_t>(effect);
        mod.Parameter = kvl.Parameter;
    } else if (kvl.Volume != 127) {
        mod.Effect = SetVolume;
        mod.Parameter = std::min<std::uint8_t>(kvl.Volume, 64);
    }
    return mod;
}
