// Pattern cell translation: one 4-byte MOD cell into one PackedCell. The period becomes a note
// number from the period table, the instrument becomes zero-based, set volume moves into the
// volume field and the other effects are renumbered or dropped.
#pragma once

#include <array>
#include <cstdint>

#include "song/packed_cell.h"

// Periods of the 60 notes, strictly decreasing; note number = 12 x octave row + semitone.
// Row 2 holds 321, 303, 286, 270 and 229 where other trackers' tables have 320, 302, 285, 269
// and 226: that is the target's own table, kept as it is.
inline constexpr std::array<std::uint16_t, NoteCount> PeriodTable = {
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 1018, 961, 907,  //
    856,  808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453,  //
    428,  404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 229,  //
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,
};

// Effect numbers of the source format.
enum class SourceEffect : std::uint8_t {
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

// A source cell, taken from its big-endian 32-bit value.
struct SourceCell {
    std::uint16_t Period = 0;     // 0 to 4095; 0 is no note
    std::uint8_t Instrument = 0;  // 0 to 255; 0 is none
    std::uint8_t Effect = 0;      // 0 to 15
    std::uint8_t Parameter = 0;
};

constexpr SourceCell SplitSourceCell(std::uint32_t value) {
    return {
        .Period = static_cast<std::uint16_t>(value >> 16 & 0x0FFF),
        .Instrument = static_cast<std::uint8_t>((value >> 24 & 0xF0) | (value >> 12 & 0x0F)),
        .Effect = static_cast<std::uint8_t>(value >> 8 & 0x0F),
        .Parameter = static_cast<std::uint8_t>(value & 0xFF),
    };
}

// The note of a period, by the table walk: the highest index whose period is still at least
// the source period, so a period between two entries takes the lower pitch. 0 and periods above
// the table's first entry give NoNote.
constexpr std::uint8_t WalkPeriodTable(std::uint16_t period) {
    std::uint8_t note = NoNote;
    if (period != 0) {
        for (std::size_t index = 0; index < PeriodTable.size(); ++index) {
            if (PeriodTable[index] >= period) {
                note = static_cast<std::uint8_t>(index);
            }
        }
    }
    return note;
}

// The same as WalkPeriodTable, by a table built once at compile time.
std::uint8_t NoteForPeriod(std::uint16_t period);

// Pure: the PackedCell of the source cell with big-endian value `value`.
PackedCell TranslateCell(std::uint32_t value);

// Translates `count` consecutive 4-byte source cells in place, each into its PackedCell stored
// least significant byte first. Kept beside TranslateCell so that the loop inlines it.
void TranslateCells(std::uint8_t* cells, std::size_t count);
