// SPDX-License-Identifier: MIT
// What KVL keeps of a MOD cell, by the rules the tests write out on their own (tests/support/
// cell_rules.h), so that a mistake in the converter cannot hide behind the same mistake in the
// check; and how a reader's view of a cell meets them. Both readers' comparisons use these.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "tests/support/cell_rules.h"

// The MOD format's effect numbers, as the oracle reads them on its own.
enum ModEffectNumber : std::uint8_t {
    Arpeggio = 0,
    PortamentoUp = 1,
    PortamentoDown = 2,
    TonePortamento = 3,
    Vibrato = 4,
    TonePortamentoVolumeSlide = 5,
    VibratoVolumeSlide = 6,
    Tremolo = 7,
    Panning = 8,
    SampleOffset = 9,
    VolumeSlide = 10,
    PositionJump = 11,
    SetVolume = 12,
    PatternBreak = 13,
    Extended = 14,
    SetSpeed = 15,
};

namespace KvlRules {

inline constexpr std::uint8_t NoNote = 63;
inline constexpr std::uint8_t NoVolume = 127;
inline constexpr std::uint8_t NoEffect = 15;
inline constexpr std::uint8_t NoParameter = 255;
inline constexpr std::uint8_t MaxVolume = 64;
inline constexpr std::uint8_t InstrumentBits = 0x7F;
inline constexpr std::uint8_t VolumeParameterBits = 0x7F;

inline constexpr auto& Periods = TablePeriods;
inline constexpr int LastNote = Periods.size() - 1;

// A reader numbers notes in semitones, 0 for none, and gives period 1712, KVL note 0, the number
// `offset`; the table's other periods follow one by one. It takes a period to its nearest note;
// KVL takes it to the entry with the larger period (the lower pitch), so a period just above an
// entry lands one note lower. Periods below the table's last entry all give the last note;
// above its first, no note.
inline std::uint8_t Note(std::uint8_t reader_note, int period, int offset) {
    if (reader_note == 0) {
        return NoNote;
    }
    int note = std::min(reader_note - offset, LastNote);
    if (note >= 0 && period > Periods[note]) {
        --note;
    }
    return note < 0 ? NoNote : static_cast<std::uint8_t>(note);
}

// The oracle's own reading of the period must fit the reader's note: strictly between the
// entries on either side of it. Only notes with an entry on both sides are checked.
inline bool PeriodFitsNote(std::uint8_t reader_note, int period, int offset) {
    const int nearest = reader_note - offset;
    return reader_note == 0 || nearest <= 0 || nearest >= LastNote ||
           (period < Periods[nearest - 1] && period > Periods[nearest + 1]);
}

// Zero-based, in seven bits: instrument 0 (none) and 128 both give 127 (none), 129 gives 0.
inline std::uint8_t Instrument(std::uint8_t instrument) {
    return static_cast<std::uint8_t>(instrument - 1) & InstrumentBits;
}

struct Effect {
    std::uint8_t Code = NoEffect;
    std::uint8_t Parameter = NoParameter;
    std::uint8_t Volume = NoVolume;
};

// The MOD effect of a KVL effect code, by the tests' own table of the way there; none for the
// codes no MOD effect has.
inline std::optional<std::uint8_t> ModEffectOf(std::uint8_t code) {
    for (std::size_t effect = 0; effect < EffectRules.size(); ++effect) {
        if (EffectRules[effect].Code == code && code != NoEffect) {
            return static_cast<std::uint8_t>(effect);
        }
    }
    return std::nullopt;
}

// What KVL keeps of a MOD cell's effect: its code and parameter, or the volume of a set volume.
inline Effect EffectOf(std::uint8_t effect, std::uint8_t parameter) {
    const KvlCell kept = ExpectedKvlCell({.Effect = effect, .Parameter = parameter});
    return {.Code = kept.Code, .Parameter = kept.Parameter, .Volume = kept.Volume};
}

}  // namespace KvlRules
