// SPDX-License-Identifier: MIT
// The packed pattern cell of the song model and of the KVL format: one unsigned 32-bit value,
// stored least significant byte first, with bits 0-5 note (63 none), 6-12 instrument (127
// none), 13-19 volume (127 none), 20-23 effect code (15 none), 24-31 effect parameter.
#pragma once

#include <cstdint>

using PackedCell = std::uint32_t;
inline constexpr PackedCell EmptyCell = 0xFFFFFFFF;
inline constexpr std::uint8_t EmptyCellByte = 0xFF;  // every byte of EmptyCell

inline constexpr std::uint8_t NoNote = 63;
inline constexpr std::uint8_t NoInstrument = 127;
inline constexpr std::uint8_t NoVolume = 127;
inline constexpr std::uint8_t NoEffect = 15;
inline constexpr std::uint8_t NoParameter = 255;
inline constexpr std::uint8_t MaxVolume = 64;
// Notes 0 to 59 have a period; 60 to 62 fit in the field but name no note.
inline constexpr std::uint8_t NoteCount = 60;

// The effect codes of a packed cell. Codes 5 and 12 have no meaning.
enum class EffectCode : std::uint8_t {
    SetSpeed = 0,
    Vibrato = 1,
    PatternBreak = 2,
    PortamentoDown = 3,
    PortamentoUp = 4,
    Arpeggio = 6,
    TonePortamentoVolumeSlide = 7,
    VibratoVolumeSlide = 8,
    PositionJump = 9,
    Tremolo = 10,
    VolumeSlide = 11,
    TonePortamento = 13,
    SampleOffset = 14,
    None = NoEffect,
};

// The fields of a PackedCell, each in its own byte.
struct CellFields {
    std::uint8_t Note = NoNote;
    std::uint8_t Instrument = NoInstrument;
    std::uint8_t Volume = NoVolume;
    std::uint8_t Code = NoEffect;
    std::uint8_t Parameter = NoParameter;

    friend bool operator==(const CellFields&, const CellFields&) = default;
};

namespace CellBits {
inline constexpr unsigned NoteShift = 0, NoteMask = 0x3F;
inline constexpr unsigned InstrumentShift = 6, InstrumentMask = 0x7F;
inline constexpr unsigned VolumeShift = 13, VolumeMask = 0x7F;
inline constexpr unsigned CodeShift = 20, CodeMask = 0x0F;
inline constexpr unsigned ParameterShift = 24, ParameterMask = 0xFF;
}  // namespace CellBits

constexpr PackedCell PackCell(const CellFields& fields) {
    using namespace CellBits;
    return (PackedCell{fields.Note} & NoteMask) << NoteShift |
           (PackedCell{fields.Instrument} & InstrumentMask) << InstrumentShift |
           (PackedCell{fields.Volume} & VolumeMask) << VolumeShift |
           (PackedCell{fields.Code} & CodeMask) << CodeShift |
           (PackedCell{fields.Parameter} & ParameterMask) << ParameterShift;
}

constexpr CellFields UnpackCell(PackedCell cell) {
    using namespace CellBits;
    return {
        .Note = static_cast<std::uint8_t>(cell >> NoteShift & NoteMask),
        .Instrument = static_cast<std::uint8_t>(cell >> InstrumentShift & InstrumentMask),
        .Volume = static_cast<std::uint8_t>(cell >> VolumeShift & VolumeMask),
        .Code = static_cast<std::uint8_t>(cell >> CodeShift & CodeMask),
        .Parameter = static_cast<std::uint8_t>(cell >> ParameterShift & ParameterMask),
    };
}

static_assert(PackCell(CellFields{}) == EmptyCell);
static_assert(EmptyCell == 0x01010101u * EmptyCellByte);
