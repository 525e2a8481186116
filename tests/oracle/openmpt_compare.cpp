// SPDX-License-Identifier: MIT
#include "tests/oracle/openmpt_compare.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "kvl/kvl_reader.h"
#include "tests/oracle/in_process.h"
#include "tests/oracle/kvl_rules.h"
#include "tests/oracle/openmpt_module.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"

namespace OpenmptReading {

namespace {

constexpr std::uint8_t FirstTempo = 0x20;
constexpr std::uint8_t StartrekkerTopSpeed = 0x1F;
constexpr std::size_t AllPositions = 128;

// A pattern break's row is written as two decimal digits, one per nibble.
std::uint8_t DecimalRow(std::uint8_t parameter) {
    constexpr unsigned DigitBits = 4;
    constexpr std::uint8_t Digit = 0x0F;
    constexpr std::uint8_t Ten = 10;
    return static_cast<std::uint8_t>((parameter >> DigitBits) * Ten + (parameter & Digit));
}

}  // namespace

Effect EffectOf(std::uint8_t effect, std::uint8_t parameter, bool startrekker) {
    switch (effect) {
        case ModEffectNumber::Arpeggio:
            return parameter == 0 ? Effect{} : Effect{ArpeggioCommand, parameter};
        case ModEffectNumber::PatternBreak:
            return {PatternBreakCommand, DecimalRow(parameter)};
        case ModEffectNumber::Extended:
            return startrekker ? Effect{} : Effect{ExtendedCommand, parameter};
        case ModEffectNumber::SetSpeed:
            if (parameter < FirstTempo) {
                return {SpeedCommand, parameter};
            }
            return startrekker ? Effect{SpeedCommand, StartrekkerTopSpeed}
                               : Effect{TempoCommand, parameter};
        default:
            return {static_cast<std::uint8_t>(ArpeggioCommand + effect), parameter};
    }
}

bool MayShow(const Effect& shown, std::uint8_t effect, std::uint8_t parameter, bool startrekker) {
    constexpr std::uint8_t Surround = 0xA4;
    constexpr Effect SurroundShown{S3mExtendedCommand, 0x91};
    const Effect rule = EffectOf(effect, parameter, startrekker);
    if (shown == rule) {
        return true;
    }
    switch (effect) {
        case ModEffectNumber::PatternBreak:
            return shown == Effect{PatternBreakCommand, 0};
        case ModEffectNumber::Panning:
            return parameter == Surround
                       ? shown == SurroundShown
                       : shown == Effect{rule.Command,
                                         static_cast<std::uint8_t>(std::min(2 * parameter, 0xFF))};
        default:
            return false;
    }
}

std::size_t Positions(std::uint8_t song_length) {
    return song_length == 0 || song_length > AllPositions ? AllPositions : song_length;
}

std::size_t Restart(std::uint8_t restart_byte, std::uint8_t song_length) {
    return restart_byte < Positions(song_length) ? restart_byte : 0;
}

}  // namespace OpenmptReading

namespace {

using namespace OpenmptReading;

constexpr std::size_t Rows = ModFile::Rows;
constexpr std::size_t SampleNames = ModFile::SampleCount;
constexpr std::size_t RestartByteAt = ModFile::RestartAt;
// What a MOD module without a restart position holds in the restart byte, as kvl2mod writes it.
constexpr std::uint8_t NoRestart = ModFile::NoRestart;

// ---------------------------------------------------------------------------------------------
// The source's bytes as the tests' own MOD builder reads them, apart from the converter's code.

struct RawModule {
    ModBuilder Module;
    bool Startrekker = false;
    bool Truncated = false;  // the file ends before the data its header promises

    // The cell as the file holds it; an empty one where the file ends before its last byte.
    ModCell Cell(std::size_t pattern, std::size_t row, std::size_t channel) const {
        const std::size_t at =
            pattern * Module.PatternBytes() + (row * Module.Channels + channel) * 4;
        return at + 4 <= Module.Patterns.size() ? Module.Cell(pattern, row, channel) : ModCell{};
    }
};

std::optional<RawModule> ReadRaw(std::span<const std::uint8_t> bytes) {
    std::optional<ModBuilder> module = ParseModule(bytes);
    if (!module) {
        return std::nullopt;
    }
    const bool startrekker = module->Signature == "FLT4";
    return RawModule{.Module = std::move(*module),
                     .Startrekker = startrekker,
                     .Truncated = bytes.size() < ReadModFacts(bytes).DeclaredSize()};
}

// ---------------------------------------------------------------------------------------------
// The texts. A MOD text field ends at its first NUL for the KVL module, which keeps the bytes
// before it; libopenmpt shows the whole field, with NUL and control bytes as spaces.

std::string BeforeNul(const std::string& field) {
    return field.substr(0, field.find('\0'));
}

// A byte other than NUL or space after the first NUL: what the KVL module does not keep (spaces
// it holds as its padding).
bool HoldsTextAfterNul(const std::string& field) {
    const std::size_t nul = field.find('\0');
    return nul != std::string::npos &&
           field.find_first_not_of(std::string_view(" \0", 2), nul) != std::string::npos;
}

struct Texts {
    std::string Title;
    std::vector<std::string> Names;  // of samples 1 to 31
};

Texts RawTexts(const RawModule& raw) {
    Texts texts{.Title = raw.Module.Title, .Names = {}};
    for (std::size_t i = 0; i < SampleNames; ++i) {
        texts.Names.push_back(raw.Module.Samples[i].Name);
    }
    return texts;
}

Texts ShownTexts(const OpenmptModule& module) {
    Texts texts{.Title = module.Title, .Names = module.SampleNames};
    texts.Names.resize(SampleNames);
    return texts;
}

// How libopenmpt shows these texts: its reading of a module that holds them and nothing else.
std::optional<Texts> AsShown(const Texts& texts) {
    ModBuilder holder;
    holder.Title = texts.Title;
    for (std::size_t i = 0; i < SampleNames; ++i) {
        holder.Samples[i].Name = texts.Names[i];
    }
    const OpenmptLoad loaded = LoadWithOpenmpt(holder.Build());
    return loaded.Module ? std::optional(ShownTexts(*loaded.Module)) : std::nullopt;
}

Texts CutAtNul(const Texts& texts) {
    Texts cut{.Title = BeforeNul(texts.Title), .Names = {}};
    for (const std::string& name : texts.Names) {
        cut.Names.push_back(BeforeNul(name));
    }
    return cut;
}

std::string TextPlace(std::size_t k) {
    return k == 0 ? "title" : "sample " + std::to_string(k) + " name";
}

const std::string& TextAt(const Texts& texts, std::size_t k) {
    return k == 0 ? texts.Title : texts.Names[k - 1];
}

constexpr std::size_t TextCount = 1 + SampleNames;

// ---------------------------------------------------------------------------------------------
// Cells.

std::string Shown(const OpenmptCell& cell) {
    char text[64];
    std::snprintf(text, sizeof text, "note %d, instrument %d, effect %d/%d", cell.Note,
                  cell.Instrument, cell.Effect, cell.Parameter);
    return text;
}

std::string Shown(const ModCell& cell) {
    char text[64];
    std::snprintf(text, sizeof text, "period %d, instrument %d, effect %X%02X", cell.Period,
                  cell.Instrument, cell.Effect, cell.Parameter);
    return text;
}

// libopenmpt's reading of a cell must be what its rules make of the bytes the oracle reads.
void CheckReading(Comparison& compare, const std::string& place, const OpenmptCell& cell,
                  const ModCell& raw, bool startrekker) {
    const bool no_note = raw.Period == 0 || raw.Period == NoNotePeriod;
    if (cell.VolumeEffect != 0 || cell.Volume != 0 || (cell.Note == 0) != no_note ||
        !KvlRules::PeriodFitsNote(cell.Note, raw.Period, NoteOffset) ||
        cell.Instrument != (raw.Instrument & InstrumentBits) ||
        !MayShow({cell.Effect, cell.Parameter}, raw.Effect, raw.Parameter, startrekker)) {
        compare.Problem(place,
                        "libopenmpt reads " + Shown(cell) + " where the file holds " + Shown(raw));
    }
}

// ---------------------------------------------------------------------------------------------
// One way: libopenmpt's reading of the source against the KVL module.

void CompareOrders(Comparison& compare, const OpenmptModule& mpt, const RawModule& raw,
                   const KvlModule& kvl) {
    const std::uint8_t song_length = raw.Module.SongLength;
    if (mpt.Orders.size() != Positions(song_length)) {
        compare.Problem("header", "libopenmpt plays " + std::to_string(mpt.Orders.size()) +
                                      " positions of a song of length " +
                                      std::to_string(song_length));
        return;
    }
    for (std::size_t i = 0; i < mpt.Orders.size(); ++i) {
        // The entry at the song length, which libopenmpt plays in a song of length 0, is the
        // KVL module's end marker.
        if (i != song_length) {
            compare.Expect("order " + std::to_string(i), "pattern", kvl.Orders[i], mpt.Orders[i]);
        }
    }
}

void ComparePatterns(Comparison& compare, const OpenmptModule& mpt, const RawModule& raw,
                     const KvlModule& kvl) {
    const std::size_t patterns = std::max<std::size_t>(mpt.Patterns, kvl.PatternCount);
    for (std::size_t p = 0; p < patterns; ++p) {
        if (p >= mpt.Patterns) {
            compare.Problem("pattern " + std::to_string(p),
                            "KVL stores it, libopenmpt has no such pattern");
            continue;
        }
        if (mpt.PatternRows[p] != Rows) {
            compare.Problem("pattern " + std::to_string(p),
                            "libopenmpt reads " + std::to_string(mpt.PatternRows[p]) + " rows");
            continue;
        }
        for (std::size_t r = 0; r < Rows; ++r) {
            for (std::size_t c = 0; c < mpt.Channels; ++c) {
                const std::string place = CellPlace(p, r, c);
                const OpenmptCell& cell = mpt.Cell(p, r, c);
                const ModCell source = raw.Cell(p, r, c);
                CheckReading(compare, place, cell, source, raw.Startrekker);
                // Trailing patterns that would hold only empty cells are not stored.
                const KvlCell stored =
                    UnpackKvlCell(p < kvl.PatternCount ? kvl.Cell(p, r, c) : EmptyKvlCell);
                const std::string why = "libopenmpt " + Shown(cell);
                compare.Expect(place, "note", stored.Note,
                               KvlRules::Note(cell.Note, source.Period, NoteOffset), why);
                compare.Expect(place, "instrument", stored.Instrument,
                               KvlRules::Instrument(source.Instrument), why);
                const KvlRules::Effect kept = KvlRules::EffectOf(source.Effect, source.Parameter);
                compare.Expect(place, "volume", stored.Volume, kept.Volume, why);
                compare.Expect(place, "effect code", stored.Code, kept.Code, why);
                compare.Expect(place, "effect parameter", stored.Parameter, kept.Parameter, why);
                ++compare.Report.Cells;
            }
        }
    }
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The KVL module's texts, as libopenmpt shows them, are libopenmpt's reading of the source's,
// but where the source holds bytes after a NUL: the KVL module keeps the text before it.
void CompareTexts(Comparison& compare, const OpenmptModule& mpt, const RawModule& raw,
                  const KvlModule& kvl) {
    const Texts source = RawTexts(raw);
    Texts held{.Title = std::string(kvl.Title.View()), .Names = {}};
    for (std::size_t i = 0; i < SampleNames; ++i) {
        held.Names.emplace_back(kvl.Samples[i].Name.View());
    }
    const std::optional<Texts> kvl_shown = AsShown(held), cut_shown = AsShown(CutAtNul(source));
    if (!kvl_shown || !cut_shown) {
        compare.Problem("texts", "libopenmpt does not read a module holding them");
        return;
    }
    const Texts read = ShownTexts(mpt);
    for (std::size_t k = 0; k < TextCount; ++k) {
        const bool cut = HoldsTextAfterNul(TextAt(source, k));
        const std::string& expected = cut ? TextAt(*cut_shown, k) : TextAt(read, k);
        if (TextAt(*kvl_shown, k) != expected) {
            compare.Problem(TextPlace(k), "KVL has " + Quoted(TextAt(*kvl_shown, k)) +
                                              ", expected " + Quoted(expected) +
                                              (cut ? " (the text before its NUL byte)" : ""));
        }
        ++compare.Report.Texts;
    }
}

struct Readings {
    std::optional<RawModule> Raw;
    OpenmptLoad Loaded;
};

// The oracle's and libopenmpt's readings of a source; the report says when there is nothing to
// compare.
Readings ReadSource(Comparison& compare, std::span<const std::uint8_t> source) {
    Readings readings{.Raw = ReadRaw(source), .Loaded = {}};
    if (!readings.Raw) {
        compare.Problem("source", "the builder does not read it as a MOD module");
        return readings;
    }
    compare.Report.Truncated = readings.Raw->Truncated;
    readings.Loaded = LoadWithOpenmpt(source);
    if (!readings.Loaded.Module) {
        compare.Report.Outcome = OracleOutcome::NotChecked;
        compare.Report.Reason = readings.Loaded.Error;
    }
    return readings;
}

// ---------------------------------------------------------------------------------------------
// The round trip: libopenmpt's reading of kvl2mod's MOD module against its reading of the source.

// What libopenmpt must read in the round trip of a source cell that it reads as `cell`: what the
// KVL module keeps of the cell, written back as kvl2mod writes it, in a module that is never
// Startrekker's. The low five bits of the instrument, all libopenmpt reads, come back whatever
// the KVL module does with the others.
OpenmptCell ExpectedBack(const OpenmptCell& cell, const ModCell& raw) {
    const std::uint8_t note = KvlRules::Note(cell.Note, raw.Period, NoteOffset);
    const KvlRules::Effect kept = KvlRules::EffectOf(raw.Effect, raw.Parameter);
    std::uint8_t effect = ModEffectNumber::Arpeggio, parameter = 0;
    if (const auto held = KvlRules::ModEffectOf(kept.Code)) {
        effect = *held;
        parameter = kept.Parameter;
    } else if (kept.Volume != KvlRules::NoVolume) {
        effect = ModEffectNumber::SetVolume;
        parameter = kept.Volume;
    }
    const Effect back = EffectOf(effect, parameter, false);
    return {.Note = static_cast<std::uint8_t>(note == KvlRules::NoNote ? 0 : note + NoteOffset),
            .Instrument = cell.Instrument,
            .VolumeEffect = 0,
            .Volume = 0,
            .Effect = back.Command,
            .Parameter = back.Parameter};
}

// The cells where libopenmpt hears the round trip differ from the source, by the loss of the
// report of veldran -v that each is.
struct HeardLosses {
    std::uint32_t Panning = 0;
    std::uint32_t Extended = 0;
    std::uint32_t BreakRows = 0;
    std::uint32_t LoudVolumes = 0;
    std::uint32_t PeriodsAboveTable = 0;
    // Not named by the report, as its manual says: a period between two of the table's, or
    // below the last, takes the note with the larger period.
    std::uint32_t BetweenNotes = 0;
    // Nor this: libopenmpt plays F20 to FFF in a Startrekker module as speed 31, as that tracker
    // does; the KVL module keeps the parameter, and the round trip, not Startrekker's, is played
    // with it as the tempo.
    std::uint32_t StartrekkerSpeeds = 0;
};

constexpr std::uint16_t HighestPeriod = KvlRules::Periods.front();

// Which loss a cell that libopenmpt hears differ is; false when it is none of them.
bool TellHeard(HeardLosses& heard, const OpenmptCell& source, const OpenmptCell& back,
               const ModCell& raw, bool startrekker) {
    if (source.Note != back.Note) {
        ++(raw.Period > HighestPeriod ? heard.PeriodsAboveTable : heard.BetweenNotes);
    }
    if (Effect{source.Effect, source.Parameter} == Effect{back.Effect, back.Parameter}) {
        return source.Instrument == back.Instrument;
    }
    switch (raw.Effect) {
        case ModEffectNumber::Panning:
            ++heard.Panning;
            return true;
        case ModEffectNumber::Extended:
            ++heard.Extended;
            return true;
        case ModEffectNumber::PatternBreak:
            ++heard.BreakRows;
            return true;
        case ModEffectNumber::SetVolume:
            ++heard.LoudVolumes;
            return true;
        case ModEffectNumber::SetSpeed:
            heard.StartrekkerSpeeds += startrekker ? 1 : 0;
            return startrekker;
        default:
            return false;
    }
}

// What the report of veldran -v must count of a source's cells, by the oracle's own reading of
// the cells the file holds whole.
HeardLosses CellLossesOf(const RawModule& raw, std::size_t patterns) {
    HeardLosses held;
    for (std::size_t p = 0; p < patterns; ++p) {
        for (std::size_t r = 0; r < Rows; ++r) {
            for (std::size_t c = 0; c < raw.Module.Channels; ++c) {
                const ModCell cell = raw.Cell(p, r, c);
                held.PeriodsAboveTable += cell.Period > HighestPeriod ? 1 : 0;
                switch (cell.Effect) {
                    case ModEffectNumber::Panning:
                        ++held.Panning;
                        break;
                    case ModEffectNumber::Extended:
                        ++held.Extended;
                        break;
                    case ModEffectNumber::PatternBreak:
                        held.BreakRows += cell.Parameter != 0 ? 1 : 0;
                        break;
                    case ModEffectNumber::SetVolume:
                        held.LoudVolumes += cell.Parameter > KvlRules::MaxVolume ? 1 : 0;
                        break;
                    default:
                        break;
                }
            }
        }
    }
    return held;
}

void ExpectNamed(Comparison& compare, const std::string& what, std::uint32_t named,
                 std::uint32_t held) {
    if (named != held) {
        compare.Problem("veldran -v", "names " + std::to_string(named) + " " + what +
                                          ", the source holds " + std::to_string(held));
    }
}

void CompareNamedCellLosses(Comparison& compare, const std::vector<LossItem>& named,
                            const HeardLosses& held) {
    ExpectNamed(compare, "panning effects", Named(named, VELDRAN_LOSS_PANNING_DROPPED),
                held.Panning);
    ExpectNamed(compare, "extended effects", Named(named, VELDRAN_LOSS_EXTENDED_DROPPED),
                held.Extended);
    ExpectNamed(compare, "pattern breaks to a row other than 0",
                Named(named, VELDRAN_LOSS_BREAK_ROWS_DROPPED), held.BreakRows);
    ExpectNamed(compare, "set volumes above 64", Named(named, VELDRAN_LOSS_LOUD_VOLUMES_LIMITED),
                held.LoudVolumes);
    ExpectNamed(compare, "periods above 1712", Named(named, VELDRAN_LOSS_PERIODS_ABOVE_TABLE),
                held.PeriodsAboveTable);
}

HeardLosses CompareBackCells(Comparison& compare, const OpenmptModule& mpt, const RawModule& raw,
                             const OpenmptModule& back) {
    HeardLosses heard;
    if (back.Patterns > mpt.Patterns) {
        compare.Problem("header", "the round trip has " + std::to_string(back.Patterns) +
                                      " patterns, the source " + std::to_string(mpt.Patterns));
    }
    for (std::size_t p = 0; p < mpt.Patterns; ++p) {
        if (mpt.PatternRows[p] != Rows || (p < back.Patterns && back.PatternRows[p] != Rows)) {
            compare.Problem("pattern " + std::to_string(p), "libopenmpt reads other than 64 rows");
            continue;
        }
        for (std::size_t r = 0; r < Rows; ++r) {
            for (std::size_t c = 0; c < mpt.Channels; ++c) {
                const std::string place = CellPlace(p, r, c);
                const OpenmptCell& cell = mpt.Cell(p, r, c);
                const ModCell source = raw.Cell(p, r, c);
                CheckReading(compare, place, cell, source, raw.Startrekker);
                // Patterns above the round trip's are those the KVL module holds as empty.
                const OpenmptCell got = p < back.Patterns ? back.Cell(p, r, c) : OpenmptCell{};
                const OpenmptCell want = ExpectedBack(cell, source);
                ++compare.Report.Cells;
                if (got != want) {
                    compare.Problem(
                        place, "the round trip has " + Shown(got) + ", expected " + Shown(want));
                } else if (got != cell) {
                    ++compare.Report.LossesHeard;
                    if (!TellHeard(heard, cell, got, source, raw.Startrekker)) {
                        compare.Problem(place, "libopenmpt hears " + Shown(got) + " for " +
                                                   Shown(cell) +
                                                   ", which veldran -v does not name");
                    }
                }
            }
        }
    }
    return heard;
}

void CompareBackOrders(Comparison& compare, const OpenmptModule& mpt, const RawModule& raw,
                       const OpenmptModule& back) {
    if (back.Orders.size() != mpt.Orders.size()) {
        compare.Problem("header", "libopenmpt plays " + std::to_string(back.Orders.size()) +
                                      " positions of the round trip, " +
                                      std::to_string(mpt.Orders.size()) + " of the source");
        return;
    }
    for (std::size_t i = 0; i < mpt.Orders.size(); ++i) {
        // The entry at the song's end is the one the KVL module gives the end marker: kvl2mod
        // chooses it so that every stored pattern is read.
        if (i != raw.Module.SongLength) {
            compare.Expect("order " + std::to_string(i), "pattern", back.Orders[i], mpt.Orders[i]);
        }
    }
}

// The round trip's texts are the source's before their first NUL byte; where libopenmpt shows
// them differ, the source holds bytes after one, and the report of veldran -v counts those.
void CompareBackTexts(Comparison& compare, const OpenmptModule& mpt, const RawModule& raw,
                      const OpenmptModule& back, const std::vector<LossItem>& named) {
    const Texts source = RawTexts(raw);
    const auto names = std::count_if(source.Names.begin(), source.Names.end(), HoldsTextAfterNul);
    ExpectNamed(compare, "texts with text after a NUL byte",
                Named(named, VELDRAN_LOSS_TEXTS_AFTER_NUL),
                static_cast<std::uint32_t>(names + (HoldsTextAfterNul(source.Title) ? 1 : 0)));
    const std::optional<Texts> expected = AsShown(CutAtNul(source));
    if (!expected) {
        compare.Problem("texts", "libopenmpt does not read a module holding them");
        return;
    }
    const Texts read = ShownTexts(mpt), got = ShownTexts(back);
    for (std::size_t k = 0; k < TextCount; ++k) {
        if (TextAt(got, k) != TextAt(*expected, k)) {
            compare.Problem(TextPlace(k), "the round trip has " + Quoted(TextAt(got, k)) +
                                              ", expected " + Quoted(TextAt(*expected, k)));
        } else if (TextAt(got, k) != TextAt(read, k)) {
            ++compare.Report.LossesHeard;
            if (!HoldsTextAfterNul(TextAt(source, k))) {
                compare.Problem(TextPlace(k), "libopenmpt hears " + Quoted(TextAt(got, k)) +
                                                  " for " + Quoted(TextAt(read, k)));
            }
        }
        ++compare.Report.Texts;
    }
}

std::size_t RestartOf(const RawModule& raw) {
    return Restart(raw.Module.RestartByte, raw.Module.SongLength);
}

// The source as the round trip must play it: with what kvl2mod writes in the restart byte, 127,
// where the report of veldran -v names its restart position as lost. A restart byte that names
// no position, which the report names too, is put back into the round trip instead
// (WithGuessedBytesPutBack), for libopenmpt takes the byte for a sign of the tracker that made a
// module (a 4-channel module whose byte is not 127 plays loops that start at 0 as ProTracker
// does, once through first).
// (libopenmpt takes that 127 for position 127 in a song of 128 positions, where ProTracker, which
// writes it, and libxmp take it for none.)
std::uint8_t ExpectedRestartByte(const RawModule& raw, const std::vector<LossItem>& named) {
    return Named(named, VELDRAN_LOSS_RESTART_POSITION) != 0 ? NoRestart : raw.Module.RestartByte;
}

Bytes ExpectedSound(std::span<const std::uint8_t> source, const RawModule& raw,
                    const std::vector<LossItem>& named) {
    Bytes expected(source.begin(), source.end());
    expected[RestartByteAt] = ExpectedRestartByte(raw, named);
    return expected;
}

// Where libopenmpt restarts the round trip is where it restarts the source as the round trip
// must play it; where the report of veldran -v names the source's restart position as lost,
// that is where libopenmpt restarts a song without one. A song of length 0, which the KVL module
// holds as an empty song and libopenmpt plays as all 128 positions, restarts where its restart byte
// says in libopenmpt: it is not compared.
void CompareRestarts(Comparison& compare, const RawModule& raw, const RawModule& raw_back,
                     const std::vector<LossItem>& named) {
    if (raw.Module.SongLength == 0) {
        return;
    }
    const std::size_t source = RestartOf(raw), back = RestartOf(raw_back);
    const std::uint32_t lost = Named(named, VELDRAN_LOSS_RESTART_POSITION);
    if (lost != 0 && lost != source) {
        compare.Problem("veldran -v", "names restart position " + std::to_string(lost) +
                                          ", libopenmpt restarts the source at position " +
                                          std::to_string(source));
    }
    // Where the report names the restart byte, the round trip holds the 127 of the way back.
    RawModule expected = raw;
    expected.Module.RestartByte =
        Named(named, VELDRAN_LOSS_RESTART_BYTE) != 0 ? NoRestart : ExpectedRestartByte(raw, named);
    if (back != RestartOf(expected)) {
        compare.Problem("header", "libopenmpt restarts the round trip at position " +
                                      std::to_string(back) + ", the source at position " +
                                      std::to_string(source) +
                                      (lost != 0 ? " (named as lost)" : ""));
    }
}

// Nothing in the conversion changes the sound, and no cell is heard to differ by a rule that the
// report of veldran -v does not name.
bool SoundsTheSame(const std::vector<LossItem>& named, const HeardLosses& heard,
                   std::span<const std::uint8_t> source) {
    return !ChangesTheSound(named, source) && heard.BetweenNotes == 0 &&
           heard.StartrekkerSpeeds == 0;
}

void CompareRenders(Comparison& compare, std::span<const std::uint8_t> source, const RawModule& raw,
                    std::span<const std::uint8_t> back, const RawModule& raw_back,
                    const std::vector<LossItem>& named) {
    const bool loops = RestartOf(raw) != 0 || RestartOf(raw_back) != 0;
    const int passes = loops ? 2 : 1;
    const OpenmptRenderComparison renders = CompareOpenmptRenders(
        ExpectedSound(source, raw, named), WithGuessedBytesPutBack(source, back, named), passes);
    if (!renders.Error.empty()) {
        compare.Problem("render", renders.Error);
        return;
    }
    ++compare.Report.Renders;
    if (renders.FirstDiffering) {
        char at[96];
        std::snprintf(at, sizeof at, "differs from frame %zu (%.3f s)%s", *renders.FirstDiffering,
                      static_cast<double>(*renders.FirstDiffering) / OpenmptRate,
                      loops ? ", played once more from its restart" : "");
        compare.Problem("render", std::string("libopenmpt's render of the round trip ") + at);
    }
}

}  // namespace

OracleReport CompareWithOpenmpt(std::string_view name, std::span<const std::uint8_t> source,
                                std::span<const std::uint8_t> kvl_bytes) {
    OracleReport report;
    Comparison compare{.Name = name, .Report = report};
    const KvlReadResult kvl = ReadKvl(kvl_bytes);
    if (!kvl.Ok()) {
        compare.Problem("KVL file", "not sound: " + kvl.Reason);
        return report;
    }
    const Readings readings = ReadSource(compare, source);
    if (!readings.Loaded.Module) {
        return report;
    }
    const OpenmptModule& mpt = *readings.Loaded.Module;
    compare.Expect("header", "channel count", kvl.Module.ChannelCount,
                   static_cast<long>(mpt.Channels));
    if (kvl.Module.ChannelCount != mpt.Channels) {
        return report;  // the cells cannot be lined up
    }
    CompareOrders(compare, mpt, *readings.Raw, kvl.Module);
    ComparePatterns(compare, mpt, *readings.Raw, kvl.Module);
    CompareTexts(compare, mpt, *readings.Raw, kvl.Module);
    return report;
}

OracleReport CheckModuleWithOpenmpt(std::string_view name, std::span<const std::uint8_t> source) {
    OracleReport report;
    const VeldranConversion conversion = VeldranInProcess(source);
    if (!conversion.Refusal.empty()) {
        report.Outcome = OracleOutcome::Refused;
        report.Reason = conversion.Refusal;
        return report;
    }
    if (!conversion.Failure.empty()) {
        Comparison{.Name = name, .Report = report}.Problem("conversion", conversion.Failure);
        return report;
    }
    return CompareWithOpenmpt(name, source, conversion.Kvl);
}

OracleReport CompareRoundTripWithOpenmpt(std::string_view name,
                                         std::span<const std::uint8_t> source,
                                         std::span<const std::uint8_t> back,
                                         const std::vector<LossItem>& named) {
    OracleReport report;
    Comparison compare{.Name = name, .Report = report};
    const Readings readings = ReadSource(compare, source);
    if (!readings.Loaded.Module) {
        return report;
    }
    const std::optional<RawModule> raw_back = ReadRaw(back);
    const OpenmptLoad loaded_back = LoadWithOpenmpt(back);
    if (!raw_back || !loaded_back.Module) {
        compare.Problem("the round trip",
                        "libopenmpt reads the source but not the round trip: " + loaded_back.Error);
        return report;
    }
    const RawModule& raw = *readings.Raw;
    const OpenmptModule &mpt = *readings.Loaded.Module, &mpt_back = *loaded_back.Module;
    compare.Expect("header", "channel count", static_cast<long>(mpt_back.Channels),
                   static_cast<long>(mpt.Channels));
    if (mpt.Channels != mpt_back.Channels) {
        return report;
    }
    CompareBackOrders(compare, mpt, raw, mpt_back);
    const HeardLosses heard = CompareBackCells(compare, mpt, raw, mpt_back);
    CompareNamedCellLosses(compare, named, CellLossesOf(raw, mpt.Patterns));
    CompareBackTexts(compare, mpt, raw, mpt_back, named);
    CompareRestarts(compare, raw, *raw_back, named);
    if (SoundsTheSame(named, heard, source) && mpt.Tracker == mpt_back.Tracker) {
        CompareRenders(compare, source, raw, back, *raw_back, named);
    }
    return report;
}

OracleReport CheckRoundTripWithOpenmpt(std::string_view name,
                                       std::span<const std::uint8_t> source) {
    OracleReport report;
    Comparison compare{.Name = name, .Report = report};
    const VeldranConversion conversion = VeldranInProcess(source);
    if (!conversion.Refusal.empty()) {
        report.Outcome = OracleOutcome::Refused;
        report.Reason = conversion.Refusal;
        return report;
    }
    const std::optional<Bytes> back =
        conversion.Failure.empty() ? Kvl2ModInProcess(conversion.Kvl) : std::nullopt;
    if (!back) {
        compare.Problem("conversion", conversion.Failure.empty() ? "kvl2mod does not convert it"
                                                                 : conversion.Failure);
        return report;
    }
    OracleReport compared = CompareRoundTripWithOpenmpt(name, source, *back, conversion.Losses);
    compared.RoundTripIdentical = VeldranInProcess(*back).Kvl == conversion.Kvl;
    if (!compared.RoundTripIdentical) {
        Comparison{.Name = name, .Report = compared}.Problem(
            "the round trip",
            "veldran's KVL module of kvl2mod's MOD module is not the KVL module it came from");
    }
    return compared;
}
