// SPDX-License-Identifier: MIT
#include "tests/oracle/oracle_compare.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "kvl/kvl_reader.h"
#include "tests/oracle/in_process.h"
#include "tests/oracle/kvl_rules.h"
#include "tests/oracle/libxmp_module.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_files.h"
#include "tests/support/way_back_bytes.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The source bytes as the oracle reads them itself, from its own constants: only what the
// accounting below needs (raw periods and effects, sample header bytes, where bodies lie).

namespace Source {
using namespace ModFile;
// A cell's bytes b0 b1 b2 b3: the period is the low 4 bits of b0, then b1; the effect the low
// 4 bits of b2; the parameter b3. libxmp gives the instrument, so the oracle needs no more.
constexpr std::uint8_t LowNibble = 0x0F;
}  // namespace Source

struct RawCell {
    std::uint16_t Period = 0;
    std::uint8_t Effect = 0;
    std::uint8_t Parameter = 0;
};

struct RawSource {
    std::span<const std::uint8_t> Bytes;
    std::size_t Channels = 0;

    std::uint8_t At(std::size_t offset) const { return offset < Bytes.size() ? Bytes[offset] : 0; }

    std::size_t PatternsInFile() const {
        std::size_t highest = 0;
        for (std::size_t i = 0; i < Source::OrderCount; ++i) {
            highest = std::max<std::size_t>(highest, At(Source::OrdersAt + i));
        }
        return highest + 1;
    }

    RawCell Cell(std::size_t pattern, std::size_t row, std::size_t channel) const {
        const std::size_t at =
            Source::PatternsAt +
            ((pattern * Source::Rows + row) * Channels + channel) * Source::CellSize;
        return {
            .Period = static_cast<std::uint16_t>((At(at) & Source::LowNibble) << 8 | At(at + 1)),
            .Effect = static_cast<std::uint8_t>(At(at + 2) & Source::LowNibble),
            .Parameter = At(at + 3),
        };
    }

    std::size_t HeaderOf(std::size_t sample) const {
        return Source::SampleHeadersAt + sample * Source::SampleHeaderSize;
    }

    std::size_t SampleLength(std::size_t sample) const {
        const std::size_t at = HeaderOf(sample) + Source::LengthInHeader;
        return (std::size_t{At(at)} << 8 | At(at + 1)) * Source::BytesPerWord;
    }

    std::size_t BodyOffset(std::size_t sample) const {
        std::size_t offset =
            Source::PatternsAt + PatternsInFile() * Source::Rows * Channels * Source::CellSize;
        for (std::size_t i = 0; i < sample; ++i) {
            offset += SampleLength(i);
        }
        return offset;
    }

    // How many bytes of the body the file holds.
    std::size_t BodyBytesPresent(std::size_t sample) const {
        const std::size_t offset = BodyOffset(sample);
        return offset >= Bytes.size() ? 0 : std::min(SampleLength(sample), Bytes.size() - offset);
    }

    bool Truncated() const {
        return Bytes.size() <
               BodyOffset(Source::SampleCount - 1) + SampleLength(Source::SampleCount - 1);
    }

    bool IsStartrekker() const {
        constexpr std::string_view Signature = "FLT4";
        return Bytes.size() >= Source::PatternsAt &&
               std::equal(Signature.begin(), Signature.end(), Bytes.begin() + Source::SignatureAt);
    }
};

// ---------------------------------------------------------------------------------------------
// What libxmp itself changes when it loads a MOD file, each found with a small fixture (see
// oracle_test.cpp) and undone or left out of the comparison here, and nowhere else.

namespace LibxmpChanges {

constexpr std::uint8_t MaxSampleVolume = 64;
constexpr std::uint8_t FinetuneBits = 0x0F;

// libxmp refuses a whole module when a sample's volume is above 64 or its finetune byte above
// 15. It is given a copy with those bytes brought into range, and those samples' volumes are
// not compared. KVL does not store the finetune at all.
struct AcceptableCopy {
    std::vector<std::uint8_t> Bytes;
    std::array<bool, Source::SampleCount> VolumeChanged{};
};

AcceptableCopy MakeAcceptable(const RawSource& source) {
    AcceptableCopy copy{.Bytes = {source.Bytes.begin(), source.Bytes.end()}, .VolumeChanged = {}};
    for (std::size_t i = 0; i < Source::SampleCount; ++i) {
        const std::size_t volume = source.HeaderOf(i) + Source::VolumeInHeader;
        const std::size_t finetune = source.HeaderOf(i) + Source::FinetuneInHeader;
        if (volume < copy.Bytes.size() && copy.Bytes[volume] > MaxSampleVolume) {
            copy.Bytes[volume] = MaxSampleVolume;
            copy.VolumeChanged[i] = true;
        }
        if (finetune < copy.Bytes.size()) {
            copy.Bytes[finetune] &= FinetuneBits;
        }
    }
    return copy;
}

struct ShownEffect {
    std::uint8_t Effect = 0;
    std::uint8_t Parameter = 0;

    friend bool operator==(const ShownEffect&, const ShownEffect&) = default;
};

constexpr ShownEffect Nothing{Arpeggio, 0};
// EAx and EBx, fine volume slides, with a step of 0.
constexpr std::uint8_t FineVolumeUpByNothing = 0xA0;
constexpr std::uint8_t FineVolumeDownByNothing = 0xB0;

bool AnyOf(std::uint8_t effect, std::initializer_list<ModEffectNumber> effects) {
    return std::find(effects.begin(), effects.end(), effect) != effects.end();
}

// libxmp's effect turned back into the one the source holds where libxmp is known to change it:
// - a slide with parameter 0 (1xx, 2xx, Axx) shows as no effect, 500 as 300 and 600 as 400;
// - 8xx (panning) and EA0 / EB0 show as no effect;
// - its Startrekker loader (signature "FLT4") shows 7xx, 8xx, 9xx and Exx as no effect.
// Anywhere else libxmp's effect is taken as it is.
ShownEffect ModEffect(const LibxmpCell& cell, const RawCell& raw, bool startrekker) {
    const ShownEffect shown{cell.Effect, cell.Parameter};
    const ShownEffect held{raw.Effect, raw.Parameter};
    const bool zero = raw.Parameter == 0;
    const bool shown_as_nothing =
        (zero && AnyOf(raw.Effect, {PortamentoUp, PortamentoDown, VolumeSlide})) ||
        raw.Effect == Panning ||
        (raw.Effect == Extended &&
         (raw.Parameter == FineVolumeUpByNothing || raw.Parameter == FineVolumeDownByNothing)) ||
        (startrekker && AnyOf(raw.Effect, {Tremolo, Panning, SampleOffset, Extended}));
    const bool hidden =
        (shown == Nothing && shown_as_nothing) ||
        (zero && raw.Effect == TonePortamentoVolumeSlide &&
         shown == ShownEffect{TonePortamento, 0}) ||
        (zero && raw.Effect == VibratoVolumeSlide && shown == ShownEffect{Vibrato, 0});
    return hidden ? held : shown;
}

// libxmp marks a sample looped only when the loop is more than one word long, starts before the
// end, and the sample itself is longer than one word; it drops or keeps other loop points as it
// likes. Where libxmp does not loop a sample longer than one word, the KVL loop must be empty
// (end not after start); the loop points are compared only for loops libxmp plays.
constexpr std::size_t OneWord = 2;

bool KvlLoopAgrees(const KvlSample& sample, const LibxmpSample& unlooped) {
    return unlooped.Length <= OneWord || sample.LoopEnd <= sample.LoopStart;
}

// With a loop, the LibxmpLoopGuardBytes after its end in libxmp's copy are not the file's.
bool IsGuardByte(const LibxmpSample& sample, std::size_t k) {
    return sample.Looped && k >= sample.LoopEnd && k < sample.LoopEnd + LibxmpLoopGuardBytes;
}

// A body that the file cuts short: libxmp's copy of it may be shorter, absent or silence, and
// its loop follows that. The KVL length is then compared with the source header's, the loop not
// at all, and the bytes only as far as the file holds them.
bool CutShort(const RawSource& raw, std::size_t slot) {
    return raw.BodyBytesPresent(slot) < raw.SampleLength(slot);
}

}  // namespace LibxmpChanges

// ---------------------------------------------------------------------------------------------
// The comparison.

void CompareOrders(Comparison& compare, const KvlModule& kvl, const LibxmpModule& xmp) {
    constexpr std::uint8_t EndMarker = 255;
    // KVL keeps all 256 entries as libxmp holds them, except for the end marker at the song
    // length.
    for (std::size_t i = 0; i < kvl.Orders.size(); ++i) {
        const std::uint8_t expected = i == xmp.SongLength ? EndMarker : xmp.Orders[i];
        compare.Expect("order " + std::to_string(i), "pattern", kvl.Orders[i], expected,
                       i == xmp.SongLength ? "end marker at the song length" : "");
    }
}

void CompareCell(Comparison& compare, const std::string& place, KvlCell kvl, const LibxmpCell& cell,
                 const RawCell& raw, bool startrekker) {
    if (cell.Volume != 0 || cell.SecondEffect != 0 || cell.SecondParameter != 0) {
        compare.Problem(place, "libxmp shows a volume column or second effect, which MOD has not");
    }
    if (!KvlRules::PeriodFitsNote(cell.Note, raw.Period, LibxmpNoteOffset)) {
        compare.Problem(place, "the source period " + std::to_string(raw.Period) +
                                   " does not fit libxmp's note " + std::to_string(cell.Note));
    }
    const std::uint8_t note = KvlRules::Note(cell.Note, raw.Period, LibxmpNoteOffset);
    compare.Expect(place, "note", kvl.Note, note,
                   "libxmp note " + std::to_string(cell.Note) + ", source period " +
                       std::to_string(raw.Period));
    compare.Expect(place, "instrument", kvl.Instrument, KvlRules::Instrument(cell.Instrument),
                   "libxmp instrument " + std::to_string(cell.Instrument));
    const LibxmpChanges::ShownEffect effect = LibxmpChanges::ModEffect(cell, raw, startrekker);
    const KvlRules::Effect expected = KvlRules::EffectOf(effect.Effect, effect.Parameter);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%X%02X", cell.Effect, cell.Parameter);
    const std::string why = std::string("libxmp effect ") + shown;
    compare.Expect(place, "volume", kvl.Volume, expected.Volume, why);
    compare.Expect(place, "effect code", kvl.Code, expected.Code, why);
    compare.Expect(place, "effect parameter", kvl.Parameter, expected.Parameter, why);
}

void ComparePatterns(Comparison& compare, const KvlModule& kvl, const LibxmpModule& xmp,
                     const RawSource& raw) {
    const bool startrekker = raw.IsStartrekker();
    const std::size_t patterns = std::max<std::size_t>(xmp.Patterns, kvl.PatternCount);
    for (std::size_t p = 0; p < patterns; ++p) {
        if (p >= xmp.Patterns) {
            compare.Problem("pattern " + std::to_string(p),
                            "KVL stores it, libxmp has no such pattern");
            continue;
        }
        if (xmp.PatternRows[p] != Source::Rows) {
            compare.Problem("pattern " + std::to_string(p),
                            "libxmp reads " + std::to_string(xmp.PatternRows[p]) + " rows");
            continue;
        }
        for (std::size_t r = 0; r < Source::Rows; ++r) {
            for (std::size_t c = 0; c < xmp.Channels; ++c) {
                // Trailing patterns that would hold only empty cells are not stored.
                const std::uint32_t stored =
                    p < kvl.PatternCount ? kvl.Cell(p, r, c) : EmptyKvlCell;
                CompareCell(compare, CellPlace(p, r, c), UnpackKvlCell(stored), xmp.Cell(p, r, c),
                            raw.Cell(p, r, c), startrekker);
                ++compare.Report.Cells;
            }
        }
    }
}

void CompareBody(Comparison& compare, std::size_t slot, const KvlSample& kvl,
                 const LibxmpSample& xmp, std::size_t present) {
    if (!xmp.Data) {
        return;
    }
    constexpr std::uint8_t SignFlip = 0x80;
    const std::size_t count = std::min({kvl.Body.size(), xmp.Data->size(), present});
    for (std::size_t k = 0; k < count; ++k) {
        if (LibxmpChanges::IsGuardByte(xmp, k)) {
            continue;
        }
        // KVL holds the bytes unsigned, libxmp signed: the same byte with its top bit flipped.
        const std::int8_t theirs = (*xmp.Data)[k];
        compare.Expect(SamplePlace(slot), "byte " + std::to_string(k), kvl.Body[k],
                       static_cast<std::uint8_t>(theirs) ^ SignFlip,
                       "libxmp " + std::to_string(theirs));
    }
}

void CompareSamples(Comparison& compare, const KvlModule& kvl, const LibxmpModule& xmp,
                    const RawSource& raw, const LibxmpChanges::AcceptableCopy& copy) {
    for (std::size_t slot = 0; slot < kvl.Samples.size(); ++slot) {
        const KvlSample& sample = kvl.Samples[slot];
        const std::string place = SamplePlace(slot);
        if (slot >= xmp.Samples.size()) {
            // KVL has room for more samples than MOD: the rest stay empty.
            const std::string why = "libxmp has no such sample";
            compare.Expect(place, "length", sample.Length, 0, why);
            compare.Expect(place, "loop start", sample.LoopStart, 0, why);
            compare.Expect(place, "loop end", sample.LoopEnd, 0, why);
            continue;
        }
        const LibxmpSample& theirs = xmp.Samples[slot];
        if (LibxmpChanges::CutShort(raw, slot)) {
            compare.Expect(
                place, "length", sample.Length, raw.SampleLength(slot),
                "the file cuts the body short; libxmp keeps " + std::to_string(theirs.Length));
        } else {
            compare.Expect(place, "length", sample.Length, theirs.Length);
            if (theirs.Looped) {
                compare.Expect(place, "loop start", sample.LoopStart, theirs.LoopStart);
                compare.Expect(place, "loop end", sample.LoopEnd, theirs.LoopEnd);
            } else if (!LibxmpChanges::KvlLoopAgrees(sample, theirs)) {
                compare.Problem(place, "KVL loops " + std::to_string(sample.LoopStart) + " to " +
                                           std::to_string(sample.LoopEnd) +
                                           ", libxmp does not loop");
            }
        }
        if (theirs.Volume && !copy.VolumeChanged[slot]) {
            compare.Expect(place, "volume", sample.Volume, *theirs.Volume);
        }
        CompareBody(compare, slot, sample, theirs, raw.BodyBytesPresent(slot));
        if (raw.SampleLength(slot) > 0) {
            ++compare.Report.Samples;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The round trip: libxmp's reading of kvl2mod's MOD module against its reading of the source.

// A cell in libxmp's terms: note 0 none, otherwise LibxmpNoteOffset + the table note.
struct ModForm {
    int Note = 0, Instrument = 0, Effect = 0, Parameter = 0;

    friend bool operator==(const ModForm&, const ModForm&) = default;
};

std::string Shown(const ModForm& cell) {
    char text[48];
    std::snprintf(text, sizeof text, "note %d, instrument %d, effect %X%02X", cell.Note,
                  cell.Instrument, cell.Effect, cell.Parameter);
    return text;
}

// What the round trip must give of a source cell that libxmp shows as `cell`: what the KVL module
// keeps of it (the same rules as the conversion's comparison), turned back into MOD terms. Where
// nothing is lost that is the cell as it was.
ModForm ExpectedBack(const LibxmpCell& cell, const RawCell& raw, bool startrekker) {
    const std::uint8_t note = KvlRules::Note(cell.Note, raw.Period, LibxmpNoteOffset);
    const std::uint8_t instrument = KvlRules::Instrument(cell.Instrument);
    const LibxmpChanges::ShownEffect held = LibxmpChanges::ModEffect(cell, raw, startrekker);
    const KvlRules::Effect kept = KvlRules::EffectOf(held.Effect, held.Parameter);
    ModForm back{.Note = note == KvlRules::NoNote ? 0 : note + LibxmpNoteOffset,
                 .Instrument = instrument == KvlRules::InstrumentBits ? 0 : instrument + 1};
    if (const auto effect = KvlRules::ModEffectOf(kept.Code)) {
        back.Effect = *effect;
        back.Parameter = kept.Parameter;
    } else if (kept.Volume != KvlRules::NoVolume) {
        back.Effect = SetVolume;
        back.Parameter = kept.Volume;
    }
    return back;
}

// A cell as the module holds it, undoing what libxmp changes on load.
ModForm HeldBack(const LibxmpCell& cell, const RawCell& raw, bool startrekker = false) {
    const LibxmpChanges::ShownEffect held = LibxmpChanges::ModEffect(cell, raw, startrekker);
    return {.Note = cell.Note,
            .Instrument = cell.Instrument,
            .Effect = held.Effect,
            .Parameter = held.Parameter};
}

void CompareBackOrders(Comparison& compare, const LibxmpModule& xmp, const LibxmpModule& back) {
    compare.Expect("header", "song length", static_cast<long>(back.SongLength),
                   static_cast<long>(xmp.SongLength));
    for (std::size_t i = 0; i < Source::OrderCount; ++i) {
        // The entry at the song's end is the one the KVL module gives the end marker: kvl2mod
        // chooses it so that every stored pattern is read.
        if (i != xmp.SongLength) {
            compare.Expect("order " + std::to_string(i), "pattern", back.Orders[i], xmp.Orders[i]);
        }
    }
}

void CompareBackCells(Comparison& compare, const LibxmpModule& xmp, const RawSource& raw,
                      const LibxmpModule& back, const RawSource& raw_back) {
    const bool startrekker = raw.IsStartrekker();
    if (back.Patterns > xmp.Patterns) {
        compare.Problem("header", "the round trip has " + std::to_string(back.Patterns) +
                                      " patterns, the source " + std::to_string(xmp.Patterns));
    }
    static const LibxmpCell nothing{};
    for (std::size_t p = 0; p < xmp.Patterns; ++p) {
        for (std::size_t r = 0; r < Source::Rows; ++r) {
            for (std::size_t c = 0; c < xmp.Channels; ++c) {
                // Patterns above the round trip's are those the KVL module holds as empty.
                const bool there = p < back.Patterns;
                const ModForm got = there ? HeldBack(back.Cell(p, r, c), raw_back.Cell(p, r, c))
                                          : HeldBack(nothing, RawCell{});
                const ModForm want =
                    ExpectedBack(xmp.Cell(p, r, c), raw.Cell(p, r, c), startrekker);
                if (got != want) {
                    compare.Problem(CellPlace(p, r, c), "the round trip has " + Shown(got) +
                                                            ", expected " + Shown(want));
                } else if (got != HeldBack(xmp.Cell(p, r, c), raw.Cell(p, r, c), startrekker)) {
                    ++compare.Report.LossesHeard;
                }
                ++compare.Report.Cells;
            }
        }
    }
}

void CompareBackSamples(Comparison& compare, const LibxmpModule& xmp, const RawSource& raw,
                        const LibxmpModule& back, const LibxmpChanges::AcceptableCopy& copy) {
    for (std::size_t slot = 0; slot < xmp.Samples.size() && slot < back.Samples.size(); ++slot) {
        const LibxmpSample& theirs = xmp.Samples[slot];
        const LibxmpSample& ours = back.Samples[slot];
        const std::string place = SamplePlace(slot);
        // A body the source cuts short comes back whole, filled with silence.
        compare.Expect(place, "length", static_cast<long>(ours.Length),
                       static_cast<long>(raw.SampleLength(slot)));
        if (!LibxmpChanges::CutShort(raw, slot)) {
            compare.Expect(place, "looped", ours.Looped, theirs.Looped);
            if (theirs.Looped && ours.Looped) {
                compare.Expect(place, "loop start", static_cast<long>(ours.LoopStart),
                               static_cast<long>(theirs.LoopStart));
                compare.Expect(place, "loop end", static_cast<long>(ours.LoopEnd),
                               static_cast<long>(theirs.LoopEnd));
            }
        }
        if (theirs.Volume && ours.Volume && !copy.VolumeChanged[slot]) {
            compare.Expect(place, "volume", *ours.Volume, *theirs.Volume);
        }
        if (!ours.Data || !theirs.Data) {
            continue;
        }
        const std::size_t present = std::min(raw.BodyBytesPresent(slot), theirs.Data->size());
        for (std::size_t k = 0; k < ours.Data->size(); ++k) {
            if (LibxmpChanges::IsGuardByte(ours, k) || LibxmpChanges::IsGuardByte(theirs, k)) {
                continue;
            }
            const int expected = k < present ? (*theirs.Data)[k] : 0;
            compare.Expect(place, "byte " + std::to_string(k), (*ours.Data)[k], expected,
                           k < present ? "" : "silence where the source ended");
        }
        if (raw.SampleLength(slot) > 0) {
            ++compare.Report.Samples;
        }
    }
}

// libxmp's reading of the source, given the copy of it that libxmp accepts; when libxmp reads
// nothing, the report says the file was not checked and why.
LibxmpLoad LoadSourceWithLibxmp(const RawSource& raw, const LibxmpChanges::AcceptableCopy& copy,
                                OracleReport& report) {
    report.Truncated = raw.Truncated();
    LibxmpLoad loaded = LoadWithLibxmp(copy.Bytes);
    if (!loaded.Module) {
        report.Outcome = OracleOutcome::NotChecked;
        report.Reason = loaded.Error;
    }
    return loaded;
}

// The source against its round trip, with what players read as a sign of the tracker that made a
// module put back where the report names it (WithGuessedBytesPutBack): they must sound the same.
void CompareRenders(OracleReport& report, std::string_view name,
                    std::span<const std::uint8_t> source, std::span<const std::uint8_t> back,
                    const std::vector<LossItem>& named) {
    const LibxmpRenderComparison renders =
        CompareLibxmpRenders(source, WithGuessedBytesPutBack(source, back, named));
    Comparison compare{.Name = name, .Report = report};
    if (!renders.Error.empty()) {
        compare.Problem("render", renders.Error);
    } else if (renders.Trackers.empty()) {
        ++report.Renders;
        if (renders.FirstDiffering) {
            char at[64];
            std::snprintf(at, sizeof at, "from frame %zu (%.3f s)", *renders.FirstDiffering,
                          static_cast<double>(*renders.FirstDiffering) / LibxmpRenderRate);
            compare.Problem("render",
                            std::string("libxmp's render of the round trip differs ") + at);
        }
    }
}

}  // namespace

OracleReport CompareWithLibxmp(std::string_view name, std::span<const std::uint8_t> source,
                               std::span<const std::uint8_t> kvl_bytes) {
    OracleReport report;
    Comparison compare{.Name = name, .Report = report};
    const KvlReadResult kvl = ReadKvl(kvl_bytes);
    if (!kvl.Ok()) {
        compare.Problem("KVL file", "not sound: " + kvl.Reason);
        return report;
    }
    RawSource raw{.Bytes = source, .Channels = kvl.Module.ChannelCount};
    const LibxmpChanges::AcceptableCopy copy = LibxmpChanges::MakeAcceptable(raw);
    const LibxmpLoad loaded = LoadSourceWithLibxmp(raw, copy, report);
    if (!loaded.Module) {
        return report;
    }
    const LibxmpModule& xmp = *loaded.Module;
    compare.Expect("header", "channel count", kvl.Module.ChannelCount,
                   static_cast<long>(xmp.Channels));
    if (kvl.Module.ChannelCount != xmp.Channels) {
        return report;  // the cells cannot be lined up
    }
    CompareOrders(compare, kvl.Module, xmp);
    ComparePatterns(compare, kvl.Module, xmp, raw);
    CompareSamples(compare, kvl.Module, xmp, raw, copy);
    return report;
}

OracleReport CheckModule(std::string_view name, std::span<const std::uint8_t> source) {
    const VeldranConversion conversion = VeldranInProcess(source);
    if (!conversion.Refusal.empty()) {
        OracleReport report;
        report.Outcome = OracleOutcome::Refused;
        report.Reason = conversion.Refusal;
        return report;
    }
    if (!conversion.Failure.empty()) {
        OracleReport report;
        Comparison{.Name = name, .Report = report}.Problem("conversion", conversion.Failure);
        return report;
    }
    return CompareWithLibxmp(name, source, conversion.Kvl);
}

OracleReport CompareRoundTrip(std::string_view name, std::span<const std::uint8_t> source,
                              std::span<const std::uint8_t> back) {
    OracleReport report;
    Comparison compare{.Name = name, .Report = report};
    const ModFacts facts = ReadModFacts(back);
    const RawSource raw{.Bytes = source, .Channels = facts.Channels};
    const RawSource raw_back{.Bytes = back, .Channels = facts.Channels};
    const LibxmpChanges::AcceptableCopy copy = LibxmpChanges::MakeAcceptable(raw);
    const LibxmpLoad loaded = LoadSourceWithLibxmp(raw, copy, report);
    if (!loaded.Module) {
        return report;
    }
    const LibxmpLoad loaded_back = LoadWithLibxmp(LibxmpChanges::MakeAcceptable(raw_back).Bytes);
    if (!loaded_back.Module) {
        compare.Problem("the round trip",
                        "libxmp reads the source but not the round trip: " + loaded_back.Error);
        return report;
    }
    const LibxmpModule &xmp = *loaded.Module, &xmp_back = *loaded_back.Module;
    compare.Expect("header", "channel count", static_cast<long>(xmp_back.Channels),
                   static_cast<long>(xmp.Channels));
    if (xmp.Channels != xmp_back.Channels) {
        return report;
    }
    CompareBackOrders(compare, xmp, xmp_back);
    CompareBackCells(compare, xmp, raw, xmp_back, raw_back);
    CompareBackSamples(compare, xmp, raw, xmp_back, copy);
    return report;
}

OracleReport CheckRoundTrip(std::string_view name, std::span<const std::uint8_t> source) {
    OracleReport report;
    Comparison compare{.Name = name, .Report = report};
    const VeldranConversion conversion = VeldranInProcess(source);
    if (!conversion.Refusal.empty()) {
        report.Outcome = OracleOutcome::Refused;
        report.Reason = conversion.Refusal;
        return report;
    }
    const std::optional<Bytes> back = Kvl2ModInProcess(conversion.Kvl);
    if (!conversion.Failure.empty() || !back) {
        compare.Problem("conversion", conversion.Failure.empty() ? "kvl2mod does not convert it"
                                                                 : conversion.Failure);
        return report;
    }
    const VeldranConversion again = VeldranInProcess(*back);
    const bool identical = again.Kvl == conversion.Kvl;
    if (!identical) {
        compare.Problem("the round trip",
                        "veldran's KVL module of kvl2mod's MOD module is not the "
                        "KVL module it came from");
    }
    // The fifth and sixth laws, by the tests' own rules.
    const WayBackBytes found = ClassifyWayBack(source, *back);
    report.BytesDiffering = found.Differing;
    report.BytesNamed = found.Named;
    const std::string fifth = FifthLawFault(found, conversion.Losses, conversion.Warned);
    if (!fifth.empty()) {
        compare.Problem("the way back", fifth);
    }
    const std::string sixth = SixthLawFault(source, Kvl2ModLossesInProcess(conversion.Kvl));
    if (!sixth.empty()) {
        compare.Problem("kvl2mod -v", sixth);
    }
    OracleReport compared = CompareRoundTrip(name, source, *back);
    compared.BytesDiffering = report.BytesDiffering;
    compared.BytesNamed = report.BytesNamed;
    if (compared.Outcome == OracleOutcome::Compared && compared.LossesHeard == 0 &&
        !ChangesTheSound(conversion.Losses, source)) {
        CompareRenders(compared, name, source, *back, conversion.Losses);
    }
    compared.RoundTripIdentical = identical;
    compared.MismatchCount += report.MismatchCount;
    compared.Mismatches.insert(compared.Mismatches.begin(), report.Mismatches.begin(),
                               report.Mismatches.end());
    return compared;
}
