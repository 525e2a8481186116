// What KVL keeps of a MOD cell, by the target format's own rules, written out here on their own
// so that a mistake in the converter cannot hide behind the same mistake in the check. Every
// loss the conversion makes of a cell on purpose is here and nowhere else; both readers'
// comparisons use them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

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

// The KVL format's 60 periods, written out here on their own so that a wrong entry in the
// converter's table cannot hide behind the same wrong entry.
inline constexpr std::array<int, 60> Periods = {
    1712, 1616, 1525, 1440, 1359, 1283, 1211, 1143, 1078, 1018, 961, 907,  //
    856,  808,  763,  720,  679,  641,  605,  571,  539,  509,  480, 453,  //
    428,  404,  381,  360,  340,  321,  303,  286,  270,  254,  240, 229,  //
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57,
};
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

// A stored KVL cell's fields, by the format's bit layout written out here on its own: note in
// bits 0-5, instrument 6-12, volume 13-19, effect code 20-23, parameter 24-31.
struct Cell {
    std::uint8_t Note, Instrument, Volume, Code, Parameter;
};

inline constexpr unsigned NoteShift = 0, InstrumentShift = 6, VolumeShift = 13, CodeShift = 20,
                          ParameterShift = 24;
inline constexpr std::uint32_t NoteMask = 0x3F, SevenBits = 0x7F, CodeMask = 0x0F,
                               ParameterMask = 0xFF;
inline constexpr std::uint32_t EmptyCell = 0xFFFFFFFF;

inline Cell Unpack(std::uint32_t cell) {
    return {
        .Note = static_cast<std::uint8_t>(cell >> NoteShift & NoteMask),
        .Instrument = static_cast<std::uint8_t>(cell >> InstrumentShift & SevenBits),
        .Volume = static_cast<std::uint8_t>(cell >> VolumeShift & SevenBits),
        .Code = static_cast<std::uint8_t>(cell >> CodeShift & CodeMask),
        .Parameter = static_cast<std::uint8_t>(cell >> ParameterShift & ParameterMask),
    };
}

struct Effect {
    std::uint8_t Code = NoEffect;
    std::uint8_t Parameter = NoParameter;
    std::uint8_t Volume = NoVolume;
};

// KVL effect code of each MOD effect number; Dropped where KVL has no such effect.
inline constexpr std::uint8_t Dropped = NoEffect;
inline constexpr std::array<std::uint8_t, 16> CodeOf = {
    6,        // 0 arpeggio
    4,        // 1 portamento up
    3,        // 2 portamento down
    13,       // 3 tone portamento
    1,        // 4 vibrato
    7,        // 5 tone portamento and volume slide
    8,        // 6 vibrato and volume slide
    10,       // 7 tremolo
    Dropped,  // 8 panning
    14,       // 9 sample offset
    11,       // 10 volume slide
    9,        // 11 position jump
    Dropped,  // 12 set volume: moves to the volume field
    2,        // 13 pattern break
    Dropped,  // 14 extended commands
    0,        // 15 set speed
};

// The way back: the MOD effect of a KVL effect code, the one whose code it is in the table above.
// None for the codes no MOD effect has.
inline std::optional<std::uint8_t> ModEffectOf(std::uint8_t code) {
    for (std::size_t effect = 0; effect < CodeOf.size(); ++effect) {
        if (CodeOf[effect] == code && code != Dropped) {
            return static_cast<std::uint8_t>(effect);
        }
    }
    return std::nullopt;
}

inline Effect EffectOf(std::uint8_t effect, std::uint8_t parameter) {
    switch (effect) {
        case Arpeggio:
            // Arpeggio 0 is no effect at all: that is what an empty MOD cell holds.
            return parameter == 0 ? Effect{}
                                  : Effect{.Code = CodeOf[effect], .Parameter = parameter};
        case SetVolume:
            // Masked first, then limited: 0x80 gives 0, 0xFF gives 64.
            return {.Volume = std::min<std::uint8_t>(parameter & VolumeParameterBits, MaxVolume)};
        case PatternBreak:
            // KVL's pattern break always goes to row 0: the row number is dropped.
            return {.Code = CodeOf[effect], .Parameter = 0};
        case Panning:
        case Extended:
            return {};
        default:
            return {.Code = CodeOf[effect], .Parameter = parameter};
    }
}

}  // namespace KvlRules
