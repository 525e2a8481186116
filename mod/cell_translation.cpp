// SPDX-License-Identifier: MIT
#include "mod/cell_translation.h"

#include <algorithm>

#include "mod/mod_layout.h"
#include "util/byte_order.h"

namespace {

constexpr std::size_t PeriodRange = 4096;
constexpr std::size_t EffectRange = 16 * 256;  // effect number, then parameter
constexpr std::uint8_t VolumeParameterMask = 0x7F;
// The low 12 bits of a MOD cell: its effect number, then its parameter.
constexpr std::uint32_t EffectIndexMask = EffectRange - 1;

constexpr CellFields EffectFields(std::uint8_t effect, std::uint8_t parameter) {
    const auto mod_effect = static_cast<ModEffect>(effect);
    if (mod_effect == ModEffect::SetVolume) {
        // Masked first, then limited: 0x80 gives 0, 0xFF gives 64.
        const std::uint8_t volume = parameter & VolumeParameterMask;
        return CellFields{.Volume = volume > MaxVolume ? MaxVolume : volume};
    }
    const std::optional<EffectCode> code = EffectCodeOf(mod_effect);
    if (!code || (mod_effect == ModEffect::Arpeggio && parameter == 0)) {
        // Effect 0 with parameter 0 is the absence of an effect: an all-zero MOD cell must come
        // out as EmptyCell, or trailing empty patterns would be stored.
        return CellFields{};
    }
    // The KVL pattern break always goes to row 0 of the next pattern.
    return CellFields{
        .Code = static_cast<std::uint8_t>(*code),
        .Parameter = mod_effect == ModEffect::PatternBreak ? std::uint8_t{0} : parameter};
}

// Translated cells with only the volume, effect code and parameter bits of each possible
// source effect and parameter; note and instrument bits left 0.
constexpr auto BuildEffectBits() {
    std::array<PackedCell, EffectRange> bits{};
    for (std::size_t index = 0; index < EffectRange; ++index) {
        CellFields fields = EffectFields(static_cast<std::uint8_t>(index >> 8),
                                         static_cast<std::uint8_t>(index & 0xFF));
        fields.Note = 0;
        fields.Instrument = 0;
        bits[index] = PackCell(fields);
    }
    return bits;
}

// The walk turned inside out: every index overwrites the notes of all periods up to its own,
// so each period is left with the highest index whose entry is still at least the period.
constexpr auto BuildNotes() {
    std::array<std::uint8_t, PeriodRange> notes{};
    std::fill(notes.begin(), notes.end(), NoNote);
    for (std::size_t index = 0; index < PeriodTable.size(); ++index) {
        for (std::size_t period = 1; period <= PeriodTable[index]; ++period) {
            notes[period] = static_cast<std::uint8_t>(index);
        }
    }
    return notes;
}

constexpr auto NoteOfPeriod = BuildNotes();

constexpr bool EveryModPeriodGivesItsNote() {
    for (std::size_t note = 0; note < NoteCount; ++note) {
        if (NoteOfPeriod[ModPeriodTable[note]] != note) {
            return false;
        }
    }
    return true;
}
static_assert(EveryModPeriodGivesItsNote(), "a period of the way back would give another note");

constexpr auto BuildPeriodsComingBack() {
    std::array<bool, PeriodRange> back{};
    back[0] = true;
    for (const std::uint16_t period : ModPeriodTable) {
        back[period] = true;
    }
    return back;
}

constexpr auto PeriodsComingBack = BuildPeriodsComingBack();
constexpr auto EffectBits = BuildEffectBits();

}  // namespace

bool PeriodComesBack(std::uint16_t period) {
    return period < PeriodRange && PeriodsComingBack[period];
}

PackedCell TranslateCell(std::uint32_t value) {
    const ModCellFields mod = SplitModCell(value);
    // Instrument 0 (none) wraps to 255 and masks to 127, the KVL "none".
    const auto instrument = static_cast<std::uint8_t>(mod.Instrument - 1);
    return PackedCell{NoteOfPeriod[mod.Period]} << CellBits::NoteShift |
           (PackedCell{instrument} & CellBits::InstrumentMask) << CellBits::InstrumentShift |
           EffectBits[value & EffectIndexMask];
}

void TranslateCells(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, target += CellBytes, source += CellBytes) {
        PutLittleLong(target, TranslateCell(SwapLong(source)));
    }
}

namespace {

// The way back in three table loads: the bits of the note and instrument, which lie side by side
// at the bottom of a packed cell; the effect bits of the code and parameter; and the set volume
// of the volume, which only a cell without an effect keeps.
constexpr std::size_t NoteRange = CellBits::NoteMask + 1;
constexpr std::size_t InstrumentRange = CellBits::InstrumentMask + 1;
constexpr std::size_t NoteInstrumentRange = NoteRange * InstrumentRange;
static_assert(CellBits::InstrumentShift == CellBits::NoteShift + 6);
constexpr std::size_t VolumeRange = CellBits::VolumeMask + 1;
// The code and the parameter lie side by side at the top of a packed cell: the index of the
// effect table is parameter x 16 + code.
constexpr std::size_t CodeParameterRange = (CellBits::CodeMask + 1) * (CellBits::ParameterMask + 1);
static_assert(CellBits::ParameterShift == CellBits::CodeShift + 4);

struct EffectBack {
    std::uint16_t Bits = 0;        // effect and parameter, as the low 12 bits of a MOD cell
    std::uint16_t VolumeMask = 0;  // all ones when the cell has no effect, so its volume shows
};

constexpr std::uint32_t BitsOf(const CellFields& fields) {
    return JoinModCell(CellBackOf(fields).Cell);
}

constexpr auto BuildNoteInstrumentBits() {
    std::array<std::uint32_t, NoteInstrumentRange> bits{};
    for (std::size_t index = 0; index < NoteInstrumentRange; ++index) {
        bits[index] = BitsOf({.Note = static_cast<std::uint8_t>(index % NoteRange),
                              .Instrument = static_cast<std::uint8_t>(index / NoteRange)});
    }
    return bits;
}

constexpr auto BuildVolumeBits() {
    std::array<std::uint16_t, VolumeRange> bits{};
    for (std::size_t volume = 0; volume < VolumeRange; ++volume) {
        bits[volume] =
            static_cast<std::uint16_t>(BitsOf({.Volume = static_cast<std::uint8_t>(volume)}));
    }
    return bits;
}

constexpr auto BuildEffectBack() {
    std::array<EffectBack, CodeParameterRange> effects{};
    for (std::size_t index = 0; index < CodeParameterRange; ++index) {
        const CellFields fields{.Code = static_cast<std::uint8_t>(index & CellBits::CodeMask),
                                .Parameter = static_cast<std::uint8_t>(index >> 4)};
        CellFields with_volume = fields;
        with_volume.Volume = 0;
        const bool volume_shows =
            CellBackOf(with_volume).Cell.Effect == static_cast<std::uint8_t>(ModEffect::SetVolume);
        effects[index] = {.Bits = static_cast<std::uint16_t>(BitsOf(fields)),
                          .VolumeMask = static_cast<std::uint16_t>(volume_shows ? 0xFFFF : 0)};
    }
    return effects;
}

constexpr auto NoteInstrumentBits = BuildNoteInstrumentBits();
constexpr auto VolumeBits = BuildVolumeBits();
constexpr auto EffectsBack = BuildEffectBack();

// What a cell loses on the way back, in three table loads too: what its note loses, what its code
// and parameter lose, and what its volume loses, which depends on whether the cell keeps an
// effect (a volume beside it is lost) or not (the volume becomes set volume, at most 64). Each
// kind of loss comes from one field, the volume's from the volume and that choice, so the three
// are joined by or.
constexpr auto BuildNoteLosses() {
    std::array<std::uint8_t, NoteRange> losses{};
    for (std::size_t note = 0; note < NoteRange; ++note) {
        losses[note] = CellBackOf({.Note = static_cast<std::uint8_t>(note)}).Losses;
    }
    return losses;
}

constexpr auto BuildEffectLosses() {
    std::array<std::uint8_t, CodeParameterRange> losses{};
    for (std::size_t index = 0; index < CodeParameterRange; ++index) {
        losses[index] = CellBackOf({.Code = static_cast<std::uint8_t>(index & CellBits::CodeMask),
                                    .Parameter = static_cast<std::uint8_t>(index >> 4)})
                            .Losses;
    }
    return losses;
}

// Row 0: the volume of a cell that keeps an effect (set speed 0 stands for any effect that
// loses nothing itself); row 1: of a cell without one, where the volume shows.
constexpr auto BuildVolumeLosses() {
    std::array<std::array<std::uint8_t, VolumeRange>, 2> losses{};
    for (std::size_t volume = 0; volume < VolumeRange; ++volume) {
        const auto value = static_cast<std::uint8_t>(volume);
        losses[0][volume] = CellBackOf({.Volume = value,
                                        .Code = static_cast<std::uint8_t>(EffectCode::SetSpeed),
                                        .Parameter = 0})
                                .Losses;
        losses[1][volume] = CellBackOf({.Volume = value}).Losses;
    }
    return losses;
}

constexpr auto NoteLosses = BuildNoteLosses();
constexpr auto EffectLosses = BuildEffectLosses();
constexpr auto VolumeLosses = BuildVolumeLosses();

}  // namespace

std::uint32_t TranslateCellBack(PackedCell cell) {
    using namespace CellBits;
    const EffectBack effect = EffectsBack[cell >> CodeShift];
    return NoteInstrumentBits[cell & (NoteInstrumentRange - 1)] | effect.Bits |
           (VolumeBits[cell >> VolumeShift & VolumeMask] & effect.VolumeMask);
}

std::uint8_t CellBackLosses(PackedCell cell) {
    using namespace CellBits;
    const std::size_t effect = cell >> CodeShift;
    const std::size_t volume_shows = EffectsBack[effect].VolumeMask != 0 ? 1 : 0;
    return NoteLosses[cell >> NoteShift & NoteMask] | EffectLosses[effect] |
           VolumeLosses[volume_shows][cell >> VolumeShift & VolumeMask];
}

void TranslateCellsBack(std::uint8_t* cells, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, cells += CellBytes) {
        PutBigLong(cells, TranslateCellBack(GetLittleLong(cells)));
    }
}
