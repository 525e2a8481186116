// SPDX-License-Identifier: MIT
// Pattern cell translation, both ways: one 4-byte MOD cell into one PackedCell (the period
// becomes a note number from the period table, the instrument becomes zero-based, set volume
// moves into the volume field and the other effects are renumbered or dropped), and a PackedCell
// back into the MOD cell that stands for it, with what that cell cannot hold.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "song/packed_cell.h"

// Periods of the 60 notes, strictly decreasing; note number = 12 x octave row + semitone.
// Row 2 holds 321, 303, 286, 270 and 229 where other trackers' tables have 320, 302, 285, 269
// and 226: that is KVL's own table, kept as it is, since KVL players tune their notes by it.
inline constexpr std::array<std::uint16_t, NoteCount> PeriodTable = {
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 1018, 961, 907,  //
    856,  808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453,  //
    428,  404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 229,  //
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,
};

// The periods the way back writes for the 60 notes: what MOD trackers write for them at finetune
// 0, so that a note comes back as the tracker wrote it and plays in tune with the notes a musician
// types in later. Rows 1 to 3 are the three octaves of the classic tracker's table (226 where
// KVL's table has 229, 320 for 321, ...); rows 0 and 4 are those octaves doubled and halved
// (rounded down), as the trackers that reach beyond three octaves have them. Each lies in the
// range of periods that TranslateCell takes to its note (cell_translation.cpp checks it), so a
// KVL module that goes back to MOD and is converted again comes out the same.
inline constexpr std::array<std::uint16_t, NoteCount> ModPeriodTable = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,  //
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,  //
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,  //
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,  56,
};

// Effect numbers of a MOD cell.
enum class ModEffect : std::uint8_t {
    Arpeggio = 0,
    PortamentoUp = 1,
    PortamentoDown = 2,
    TonePortamento = 3,
    Vibrato = 4,
    TonePortamentoVolumeSlide = 5,
    VibratoVolumeSlide = 6,
    Tremolo = 7,
    Panning = 8,  // no KVL form: dropped
    SampleOffset = 9,
    VolumeSlide = 10,
    PositionJump = 11,
    SetVolume = 12,  // moves into the volume field
    PatternBreak = 13,
    Extended = 14,  // no KVL form: dropped
    SetSpeed = 15,
};

// A MOD cell, taken from its big-endian 32-bit value.
struct ModCellFields {
    std::uint16_t Period = 0;     // 0 to 4095; 0 is no note
    std::uint8_t Instrument = 0;  // 0 to 255; 0 is none
    std::uint8_t Effect = 0;      // 0 to 15
    std::uint8_t Parameter = 0;
};

constexpr ModCellFields SplitModCell(std::uint32_t value) {
    return {
        .Period = static_cast<std::uint16_t>(value >> 16 & 0x0FFF),
        .Instrument = static_cast<std::uint8_t>((value >> 24 & 0xF0) | (value >> 12 & 0x0F)),
        .Effect = static_cast<std::uint8_t>(value >> 8 & 0x0F),
        .Parameter = static_cast<std::uint8_t>(value & 0xFF),
    };
}

// The big-endian value of a MOD cell: the instrument's high nibble, the period's 12 bits, the
// instrument's low nibble, the effect and the parameter.
constexpr std::uint32_t JoinModCell(const ModCellFields& cell) {
    return std::uint32_t{cell.Instrument & 0xF0u} << 24 |
           std::uint32_t{cell.Period & 0x0FFFu} << 16 |
           std::uint32_t{cell.Instrument & 0x0Fu} << 12 | std::uint32_t{cell.Effect & 0x0Fu} << 8 |
           cell.Parameter;
}

// The MOD effects that a packed cell holds as an effect code of its own, each beside its code:
// one list, from which both ways are built. What it leaves out has no code: set volume moves into
// the volume field, panning (8) and the extended effects (14) are dropped.
struct EffectPair {
    ModEffect Mod;
    EffectCode Code;
};

inline constexpr EffectPair EffectPairs[] = {
    {ModEffect::Arpeggio, EffectCode::Arpeggio},
    {ModEffect::PortamentoUp, EffectCode::PortamentoUp},
    {ModEffect::PortamentoDown, EffectCode::PortamentoDown},
    {ModEffect::TonePortamento, EffectCode::TonePortamento},
    {ModEffect::Vibrato, EffectCode::Vibrato},
    {ModEffect::TonePortamentoVolumeSlide, EffectCode::TonePortamentoVolumeSlide},
    {ModEffect::VibratoVolumeSlide, EffectCode::VibratoVolumeSlide},
    {ModEffect::Tremolo, EffectCode::Tremolo},
    {ModEffect::SampleOffset, EffectCode::SampleOffset},
    {ModEffect::VolumeSlide, EffectCode::VolumeSlide},
    {ModEffect::PositionJump, EffectCode::PositionJump},
    {ModEffect::PatternBreak, EffectCode::PatternBreak},
    {ModEffect::SetSpeed, EffectCode::SetSpeed},
};

// The effect code of a MOD effect; none for set volume, panning and the extended effects.
constexpr std::optional<EffectCode> EffectCodeOf(ModEffect effect) {
    for (const EffectPair& pair : EffectPairs) {
        if (pair.Mod == effect) {
            return pair.Code;
        }
    }
    return std::nullopt;
}

// Whether a MOD cell's period comes back from its way back as it is: 0 (no note), or a period of
// ModPeriodTable.
bool PeriodComesBack(std::uint16_t period);

// Pure: the PackedCell of the MOD cell with big-endian value `value`.
PackedCell TranslateCell(std::uint32_t value);

// Translates `count` consecutive 4-byte MOD cells of `source` into `target`, each into its
// PackedCell stored least significant byte first. Kept beside TranslateCell so that the loop
// inlines it.
void TranslateCells(std::uint8_t* target, const std::uint8_t* source, std::size_t count);

// ---------------------------------------------------------------------------------------------
// The way back.

// What a MOD cell cannot hold of a packed cell, one bit for each kind, since one cell can lose
// more than one thing.
enum CellBackLoss : std::uint8_t {
    NoCellLoss = 0,
    NoteWithoutPeriod = 1 << 0,   // notes 60 to 62: no note
    VolumeAbove64 = 1 << 1,       // set volume limited to 64
    VolumeBesideEffect = 1 << 2,  // a MOD cell has room for the effect or the volume, not both
    UnusedCode = 1 << 3,          // effect codes 5 and 12, which mean nothing: dropped
    // What a MOD cell can only hold as no effect: an arpeggio with parameter 0, or a parameter
    // without an effect code.
    EffectHeldAsNone = 1 << 4,
};

struct CellBack {
    ModCellFields Cell;
    std::uint8_t Losses = NoCellLoss;  // CellBackLoss bits
};

// The MOD effect that an effect code stands for; none for codes 5, 12 and 15.
constexpr std::optional<ModEffect> ModEffectOf(std::uint8_t code) {
    for (const EffectPair& pair : EffectPairs) {
        if (static_cast<std::uint8_t>(pair.Code) == code) {
            return pair.Mod;
        }
    }
    return std::nullopt;
}

// The way back, rule by rule: note k becomes ModPeriodTable[k] (none: period 0), instrument i
// becomes i + 1 (none: 0), an effect code its MOD effect with the same parameter, and a volume
// in a cell without an effect becomes set volume, at most 64. Every packed cell that
// TranslateCell makes comes back to the same MOD meaning, and TranslateCell takes it back to
// itself.
constexpr CellBack CellBackOf(const CellFields& fields) {
    CellBack back;
    if (fields.Note < NoteCount) {
        back.Cell.Period = ModPeriodTable[fields.Note];
    } else if (fields.Note != NoNote) {
        back.Losses |= NoteWithoutPeriod;
    }
    back.Cell.Instrument = fields.Instrument == NoInstrument ? 0 : fields.Instrument + 1;

    std::optional<ModEffect> effect = ModEffectOf(fields.Code);
    if (fields.Code == static_cast<std::uint8_t>(EffectCode::None)) {
        back.Losses |= fields.Parameter != NoParameter ? EffectHeldAsNone : NoCellLoss;
    } else if (!effect) {
        back.Losses |= UnusedCode;
    } else if (effect == ModEffect::Arpeggio && fields.Parameter == 0) {
        // Effect 0 with parameter 0 is an empty MOD cell's.
        effect.reset();
        back.Losses |= EffectHeldAsNone;
    }
    if (effect) {
        back.Cell.Effect = static_cast<std::uint8_t>(*effect);
        back.Cell.Parameter = fields.Parameter;
        back.Losses |= fields.Volume != NoVolume ? VolumeBesideEffect : NoCellLoss;
    } else if (fields.Volume != NoVolume) {
        back.Cell.Effect = static_cast<std::uint8_t>(ModEffect::SetVolume);
        back.Cell.Parameter = fields.Volume > MaxVolume ? MaxVolume : fields.Volume;
        back.Losses |= fields.Volume > MaxVolume ? VolumeAbove64 : NoCellLoss;
    }
    return back;
}

// The same as JoinModCell(CellBackOf(UnpackCell(cell)).Cell), by tables built from it.
std::uint32_t TranslateCellBack(PackedCell cell);

// The same as CellBackOf(UnpackCell(cell)).Losses, by tables built from it.
std::uint8_t CellBackLosses(PackedCell cell);

// Translates `count` consecutive packed cells (least significant byte first) in place into MOD
// cells (big-endian).
void TranslateCellsBack(std::uint8_t* cells, std::size_t count);
