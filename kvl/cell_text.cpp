// SPDX-License-Identifier: MIT
#include "kvl/cell_text.h"

#include <array>
#include <string_view>

#include "song/packed_cell.h"
#include "util/hex_text.h"

namespace {

// Two characters each, so that a name with its octave digit is as wide as "---".
constexpr std::array<std::string_view, 12> NoteLetters = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                          "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr std::size_t NotesPerOctave = NoteLetters.size();

struct EffectName {
    EffectCode Code;
    std::string_view Name;
};

// In code order; codes 5 and 12 are never produced and 15 is no effect.
constexpr EffectName EffectNames[] = {
    {EffectCode::SetSpeed, "set speed"},
    {EffectCode::Vibrato, "vibrato"},
    {EffectCode::PatternBreak, "pattern break"},
    {EffectCode::PortamentoDown, "portamento down"},
    {EffectCode::PortamentoUp, "portamento up"},
    {EffectCode::Arpeggio, "arpeggio"},
    {EffectCode::TonePortamentoVolumeSlide, "tone portamento + volume slide"},
    {EffectCode::VibratoVolumeSlide, "vibrato + volume slide"},
    {EffectCode::PositionJump, "position jump"},
    {EffectCode::Tremolo, "tremolo"},
    {EffectCode::VolumeSlide, "volume slide"},
    {EffectCode::TonePortamento, "tone portamento"},
    {EffectCode::SampleOffset, "sample offset"},
};

void AppendNoteName(std::string& text, std::uint8_t note) {
    if (note == NoNote) {
        text += "---";
    } else if (note >= NoteCount) {
        // Without this case an index past the last note would pass for a real one: 60 would read
        // "C-5" instead of "?60".
        text += '?';
        text += std::to_string(note);
    } else {
        // Note 13 gives 13 % 12 = 1, "C#", and 13 / 12 = 1, so "C#1". The octave is a single
        // character, which holds only while it stays below 10.
        text += NoteLetters[note % NotesPerOctave];
        text += static_cast<char>('0' + note / NotesPerOctave);
    }
}

}  // namespace

std::string NoteName(std::uint8_t note) {
    std::string text;
    AppendNoteName(text, note);
    return text;
}

std::string CellText(PackedCell cell) {
    std::string text;
    AppendCellText(text, cell);
    return text;
}

// Adds to what `text` already holds and never clears it. Note 25, instrument 0, volume 0x40, code
// 11 and parameter 4 come out as "C#2 01 40 B04".
void AppendCellText(std::string& text, PackedCell cell) {
    const CellFields fields = UnpackCell(cell);
    AppendNoteName(text, fields.Note);
    text += ' ';
    if (fields.Instrument == NoInstrument) {
        text += "..";
    } else {
        AppendHex(text, fields.Instrument + 1u, 2);  // shown 1-based, as its sample slot
    }
    text += ' ';
    if (fields.Volume == NoVolume) {
        text += "..";
    } else {
        AppendHex(text, fields.Volume, 2);
    }
    text += ' ';
    // "..." only for the empty pair, so that a stray parameter without an effect still shows.
    if (fields.Code == NoEffect && fields.Parameter == NoParameter) {
        text += "...";
    } else {
        // One digit and two take the same three places as "...", so columns line up: 3 + 1 + 2 + 1
        // + 2 + 1 + 3 is CellTextWidth, 13.
        AppendHex(text, fields.Code, 1);
        AppendHex(text, fields.Parameter, 2);
    }
}

std::string_view NameOfEffect(EffectCode code) {
    for (const EffectName& effect : EffectNames) {
        if (effect.Code == code) {
            // The view points at a string literal in the table, so it stays valid for the whole
            // run of the program.
            return effect.Name;
        }
    }
    return {};
}

std::string EffectLegend() {
    std::string text = "Effects:";
    for (const EffectName& effect : EffectNames) {
        // The text ends in a colon only before the first entry, as no effect name ends in one;
        // each later entry is therefore set off by a comma.
        text += text.back() == ':' ? " " : ", ";
        AppendHex(text, static_cast<unsigned>(effect.Code), 1);
        text += ' ';
        text += effect.Name;
    }
    return text;
}
