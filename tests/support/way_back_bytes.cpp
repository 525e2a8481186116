// SPDX-License-Identifier: MIT
#include "tests/support/way_back_bytes.h"

#include <algorithm>
#include <optional>

#include "tests/support/cell_rules.h"
#include "tests/support/mod_builder.h"

namespace {

using namespace ModFile;

// Compares a module S with its round trip R byte by byte, and puts each differing byte in a class
// of loss or leaves it unexplained. ClassifyWayBack runs the passes of one Classifier over texts,
// sample headers, song bytes, patterns and bodies, and they all add to the same WayBackBytes. Two
// tallies run side by side there: differing bytes, and the items of each class, which come from
// what S holds and not from how many bytes changed. FifthLawFault checks both against a report,
// while SixthLawFault works from S's sample headers alone.
constexpr std::uint8_t Space = ' ';
constexpr std::uint16_t HighestPeriod = 1712;
// A loop length of one word stands for no loop, so a sample counts as looped from two words up.
constexpr std::uint8_t NoLoopWords = 1;
constexpr std::uint8_t MaxVolume = 64;
constexpr std::size_t ListedPlaces = 10;

// The effects whose cells the way back does not give back: panning 8xx, the extended Exy, a
// pattern break to another row than 0, a set volume above 64.
std::optional<LossKind> EffectClass(const ModCell& cell) {
    switch (cell.Effect) {
        case 0x8:
            return VELDRAN_LOSS_PANNING_DROPPED;
        case 0xE:
            return VELDRAN_LOSS_EXTENDED_DROPPED;
        case 0xD:
            return cell.Parameter != 0 ? std::optional(VELDRAN_LOSS_BREAK_ROWS_DROPPED)
                                       : std::nullopt;
        case 0xC:
            // A volume of exactly 64 is kept; 65 is the first that counts as a loss.
            return cell.Parameter > MaxVolume ? std::optional(VELDRAN_LOSS_LOUD_VOLUMES_LIMITED)
                                              : std::nullopt;
        default:
            return std::nullopt;
    }
}

// The limit is tested before the table, so 1713 is above the table and not merely off it. A period
// of 0, a cell without a note, is kept; any other must equal a table entry exactly, with no
// rounding to a near one.
std::optional<LossKind> PeriodClass(std::uint16_t period) {
    if (period > HighestPeriod) {
        return VELDRAN_LOSS_PERIODS_ABOVE_TABLE;
    }
    const bool kept = period == 0 || std::find(TrackerPeriods.begin(), TrackerPeriods.end(),
                                               period) != TrackerPeriods.end();
    return kept ? std::nullopt : std::optional(VELDRAN_LOSS_PERIODS_OFF_TABLE);
}

std::optional<LossKind> InstrumentClass(std::uint8_t instrument) {
    return instrument > 127 ? std::optional(VELDRAN_LOSS_INSTRUMENTS_ABOVE_127) : std::nullopt;
}

struct SampleHeader {
    std::uint16_t Length, LoopStart, LoopLength;  // words
    std::uint8_t Finetune;
};

// Words are stored high byte first: the bytes 0x01 0x02 give 0x0102, or 258. There is no bounds
// check, so at + 1 must lie inside the span.
std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// Here i counts from 0, though the places put in words count samples from 1. The lengths stay in
// words; Bodies turns them into bytes.
SampleHeader HeaderOf(std::span<const std::uint8_t> bytes, std::size_t i) {
    const std::size_t at = SampleHeadersAt + i * SampleHeaderSize;
    return {Word(bytes, at + LengthInHeader), Word(bytes, at + LoopStartInHeader),
            Word(bytes, at + LoopLengthInHeader), bytes[at + FinetuneInHeader]};
}

// The class of a sample's loop length, or none when the way back keeps it.
std::optional<LossKind> LoopClass(const SampleHeader& s) {
    const bool looped = s.LoopLength > NoLoopWords;
    if (s.LoopLength == 0) {
        return VELDRAN_LOSS_LOOP_LENGTHS_ZERO;
    }
    // This must come before the test for loops past the end: with a length of 0 every loop start
    // is at or past the end, and an empty slot would land in the wrong class.
    if (looped && s.Length == 0) {
        return VELDRAN_LOSS_EMPTY_SLOT_SETTINGS;
    }
    if (looped && s.LoopStart >= s.Length) {
        return VELDRAN_LOSS_LOOPS_PAST_END;
    }
    // With a length of 100 words, a loop of 20 from word 90 ends at 110 and is cut, while one from
    // word 80 ends at exactly 100 and is kept.
    if (looped && std::uint32_t{s.LoopStart} + s.LoopLength > s.Length) {
        return VELDRAN_LOSS_LOOPS_CUT_AT_END;
    }
    return std::nullopt;
}

std::optional<LossKind> FinetuneClass(const SampleHeader& s) {
    if (s.Finetune == 0) {
        return std::nullopt;
    }
    // An empty slot's finetune shares its class with an empty slot's loop, which is why Samples
    // counts the slot once for both.
    return s.Length == 0 ? VELDRAN_LOSS_EMPTY_SLOT_SETTINGS : VELDRAN_LOSS_FINETUNES_IGNORED;
}

// A text field: the text before its first NUL, what follows the NUL, and the classes of its bytes.
struct Field {
    std::span<const std::uint8_t> Bytes;
    std::size_t Nul;       // the first NUL's place, or the field's size
    bool TextAfterNul;     // a byte other than NUL or space follows the NUL
    std::size_t Trailing;  // where the spaces at the end of the text before the NUL begin

    explicit Field(std::span<const std::uint8_t> bytes) : Bytes(bytes) {
        // Without a NUL the search ends at the field's size, so nothing follows it and
        // TextAfterNul is false.
        Nul = static_cast<std::size_t>(std::find(bytes.begin(), bytes.end(), 0) - bytes.begin());
        TextAfterNul = std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(Nul), bytes.end(),
                                   [](std::uint8_t b) { return b != 0 && b != Space; });
        Trailing = Nul;
        // For "AB", two spaces and then NULs, Nul is 4 and Trailing ends at 2. A text of spaces
        // alone takes Trailing down to 0, where the first test stops the loop.
        while (Trailing > 0 && bytes[Trailing - 1] == Space) {
            --Trailing;
        }
    }

    bool PaddedWithSpaces() const {
        const bool space_after = std::find(Bytes.begin() + static_cast<std::ptrdiff_t>(Nul),
                                           Bytes.end(), Space) != Bytes.end();
        // Spaces after the NUL count as padding only when no other text stands there, since
        // ClassOf then gives that whole tail to the other class. A field can still be in both
        // classes: "AB", a space, a NUL and "X" has a trailing space and text after the NUL.
        return Trailing < Nul || (!TextAfterNul && space_after);
    }

    std::optional<LossKind> ClassOf(std::size_t k) const {
        if (k >= Nul) {
            return TextAfterNul ? VELDRAN_LOSS_TEXTS_AFTER_NUL
                                : VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES;
        }
        // A byte before Trailing is real text and has no class, so any change to it is
        // unexplained.
        return k >= Trailing ? std::optional(VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES) : std::nullopt;
    }
};

struct Classifier {
    std::span<const std::uint8_t> S, R;
    WayBackBytes Found;

    void Count(LossKind kind, std::uint32_t n = 1) {
        // A zero adds no entry to the map, and FifthLawFault reads a missing entry as 0.
        if (n != 0) {
            Found.Counts[kind] += n;
        }
    }

    // One differing byte (or one that only one side has), of a class or of none; its place is
    // put in words only when no class explains it.
    template <typename Place>
    void Differs(const Place& place, bool explained) {
        ++Found.Differing;
        if (explained) {
            ++Found.Named;
        } else if (Found.Unexplained.size() < ListedPlaces) {
            Found.Unexplained.push_back(place());
        }
    }

    template <typename Place>
    void Compare(std::size_t at, const Place& place, std::optional<LossKind> kind) {
        // Neither index is checked, so this serves only the header area, which both modules must
        // hold whole. Cells and sample bodies may run past an end, and they call Differs after
        // tests of their own.
        if (S[at] != R[at]) {
            Differs(place, kind.has_value());
        }
    }

    void Text(std::size_t at, std::size_t size, const char* place, std::size_t number = 0) {
        // The classes are judged on S's text, never on R's. Each text adds at most 1 to a class,
        // however many of its bytes differ.
        const Field field(S.subspan(at, size));
        Count(VELDRAN_LOSS_TEXTS_AFTER_NUL, field.TextAfterNul ? 1 : 0);
        Count(VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES, field.PaddedWithSpaces() ? 1 : 0);
        for (std::size_t k = 0; k < size; ++k) {
            Compare(
                at + k,
                [&] {
                    std::string words = place;
                    // The title passes no number, and its place then reads "title byte 3"; samples
                    // pass theirs from 1.
                    if (number != 0) {
                        words.append(" ").append(std::to_string(number));
                    }
                    return words.append(" byte ").append(std::to_string(k));
                },
                field.ClassOf(k));
        }
    }

    void Samples() {
        for (std::size_t i = 0; i < SampleCount; ++i) {
            const std::size_t at = SampleHeadersAt + i * SampleHeaderSize;
            const SampleHeader s = HeaderOf(S, i);
            Text(at, NameSize, "the name of sample", i + 1);
            const std::optional<LossKind> loop = LoopClass(s), finetune = FinetuneClass(s);
            Count(VELDRAN_LOSS_LOOP_LENGTHS_ZERO, s.LoopLength == 0 ? 1 : 0);
            // A slot of length 0 with both a finetune and a loop of 5 words counts 1 here, not 2.
            // A loop length of 0 is not a setting in this sense; it has its own count above.
            const bool empty_settings =
                s.Length == 0 && (s.Finetune != 0 || s.LoopLength > NoLoopWords);
            Count(VELDRAN_LOSS_EMPTY_SLOT_SETTINGS, empty_settings ? 1 : 0);
            if (s.Length != 0) {
                Count(VELDRAN_LOSS_FINETUNES_IGNORED, s.Finetune != 0 ? 1 : 0);
                // Zero loop lengths are already counted above, for empty samples too, so counting
                // them again here would double them.
                if (loop && *loop != VELDRAN_LOSS_LOOP_LENGTHS_ZERO) {
                    Count(*loop);
                }
            }
            for (std::size_t k = NameSize; k < SampleHeaderSize; ++k) {
                // The loop length is the last field of the header, so this one comparison covers
                // both its bytes. A changed length, volume or loop start gets no class and is
                // unexplained.
                const bool loop_length = k >= LoopLengthInHeader;
                Compare(
                    at + k,
                    [&] {
                        return "sample " + std::to_string(i + 1) + " header byte " +
                               std::to_string(k);
                    },
                    loop_length             ? loop
                    : k == FinetuneInHeader ? finetune
                                            : std::nullopt);
            }
        }
    }

    void SongBytes() {
        const std::uint8_t song_length = S[SongLengthAt], restart = S[RestartAt];
        Compare(
            SongLengthAt, [] { return std::string("song length"); }, std::nullopt);
        // A restart is a position only when it points inside the song. In a song of 20 orders a
        // restart of 5 is one, but in a song of 3 it is just a restart byte, and so is 0.
        const bool position = restart != 0 && restart < NoRestart && restart < song_length;
        const LossKind restart_kind =
            position ? VELDRAN_LOSS_RESTART_POSITION : VELDRAN_LOSS_RESTART_BYTE;
        // For a position the count is the restart number itself, so 5 counts 5 and not 1.
        // Otherwise it is 1, or 0 when the byte is already NoRestart.
        Count(restart_kind, position ? restart : (restart != NoRestart ? 1 : 0));
        Compare(
            RestartAt, [] { return std::string("restart byte"); }, restart_kind);
        for (std::size_t i = 0; i < OrderCount; ++i) {
            // This is the first entry after the song's last order. A song that fills the whole
            // order table has no such entry, and then every changed order is unexplained.
            const bool at_end = i == song_length;
            // Unlike the other classes, this one is counted only when the byte really differs, so
            // it needs R as well as S.
            Count(VELDRAN_LOSS_ORDER_ENTRY_AT_END,
                  at_end && S[OrdersAt + i] != R[OrdersAt + i] ? 1 : 0);
            Compare(
                OrdersAt + i, [i] { return "order " + std::to_string(i); },
                at_end ? std::optional(VELDRAN_LOSS_ORDER_ENTRY_AT_END) : std::nullopt);
        }
        const bool flt4 = std::equal(S.begin() + SignatureAt, S.begin() + SignatureAt + 4,
                                     std::string_view("FLT4").begin());
        Count(VELDRAN_LOSS_SIGNATURE, flt4 ? 1 : 0);
        for (std::size_t k = 0; k < 4; ++k) {
            Compare(
                SignatureAt + k, [] { return std::string("signature"); },
                flt4 ? std::optional(VELDRAN_LOSS_SIGNATURE) : std::nullopt);
        }
    }

    // One cell of S (none past its patterns) against R's (an empty one past R's patterns).
    void Cell(std::size_t at, std::size_t p, const ModFacts& in_s, const ModFacts& in_r) {
        static constexpr std::uint8_t Empty[CellSize] = {};
        const auto place = [&] {
            return "pattern " + std::to_string(p) + " cell at " + std::to_string(at);
        };
        const bool in_source = p < in_s.PatternsNamed;
        const bool whole = in_source && at + CellSize <= S.size();
        const std::uint8_t* r =
            p < in_r.PatternsNamed && at + CellSize <= R.size() ? R.data() + at : Empty;
        // R has a pattern that S does not name. Every byte of its cells counts as unexplained,
        // even zeros, because the pattern itself should not be there.
        if (!in_source) {
            for (std::size_t b = 0; b < CellSize; ++b) {
                Differs(place, false);
            }
            return;
        }
        if (!whole) {
            // Cut by the end of the source: the way back holds an empty cell, as the warning says.
            for (std::size_t b = 0; b < CellSize; ++b) {
                // All four bytes are counted as differing and named, even if S still holds the
                // first of them, so a cut cell never adds to the unexplained bytes.
                ++Found.Differing;
                ++Found.Named;
            }
            return;
        }
        const ModCell cell = DecodeModCell(S.data() + at), back = DecodeModCell(r);
        const std::optional<LossKind> period = PeriodClass(cell.Period),
                                      instrument = InstrumentClass(cell.Instrument),
                                      effect = EffectClass(cell);
        // A cell can count in up to three classes at once: instrument 200 with effect 8 adds 1 to
        // each of two. The counts depend on S's cell only, whether or not its bytes differ in R.
        for (const std::optional<LossKind> kind : {period, instrument, effect}) {
            if (kind) {
                Count(*kind);
            }
        }
        // Each byte holds parts of two fields at most: it is explained when each part that
        // differs is.
        const auto part = [&](bool differs, std::optional<LossKind> kind) {
            return !differs || kind.has_value();
        };
        const bool period_differs = cell.Period != back.Period;
        const bool instrument_differs = cell.Instrument != back.Instrument;
        const bool effect_differs = cell.Effect != back.Effect || cell.Parameter != back.Parameter;
        // Byte 0 holds the instrument's high four bits and the period's top bits, byte 1 the rest
        // of the period, byte 2 the instrument's low four bits and the effect, byte 3 the
        // parameter. If instrument 200 (0xC8) comes back as 0, bytes 0 and 2 differ and the
        // instrument's class explains both. If a period from the table changed as well, byte 0
        // would be unexplained, since one of its two parts has no class.
        const bool explained[CellSize] = {
            part((S[at] & 0xF0) != (r[0] & 0xF0), instrument) && part(period_differs, period),
            part(period_differs, period),
            part(instrument_differs, instrument) && part(cell.Effect != back.Effect, effect),
            part(effect_differs, effect),
        };
        for (std::size_t b = 0; b < CellSize; ++b) {
            if (S[at + b] != r[b]) {
                Differs(place, explained[b]);
            }
        }
    }

    void Patterns(const ModFacts& in_s, const ModFacts& in_r) {
        // S's pattern size also serves for R, because ClassifyWayBack stops earlier when the
        // channels differ.
        const std::size_t bytes = Rows * in_s.Channels * CellSize;
        // Going up to the larger number visits patterns that only one side has; Cell decides what
        // a missing side means.
        const std::size_t patterns = std::max(in_s.PatternsNamed, in_r.PatternsNamed);
        for (std::size_t p = 0; p < patterns; ++p) {
            for (std::size_t at = PatternsAt + p * bytes; at < PatternsAt + (p + 1) * bytes;
                 at += CellSize) {
                Cell(at, p, in_s, in_r);
            }
        }
    }

    void Bodies(const ModFacts& in_s, const ModFacts& in_r) {
        const std::size_t pattern_bytes = Rows * in_s.Channels * CellSize;
        std::size_t s_at = PatternsAt + in_s.PatternsNamed * pattern_bytes;
        // Each side needs its own position, because the samples start after its own patterns: if R
        // names one pattern fewer, its samples start one pattern's bytes earlier.
        std::size_t r_at = PatternsAt + in_r.PatternsNamed * pattern_bytes;
        for (std::size_t i = 0; i < SampleCount; ++i) {
            // S's lengths move both positions. A length that differs in R has already been found
            // unexplained by Samples.
            const std::size_t length = std::size_t{HeaderOf(S, i).Length} * BytesPerWord;
            for (std::size_t k = 0; k < length; ++k) {
                const bool in_s_file = s_at + k < S.size(), in_r_file = r_at + k < R.size();
                if (!in_s_file) {
                    // Silence where the source ended, as the warning says.
                    ++Found.Differing;
                    ++Found.Named;
                } else if (!in_r_file || S[s_at + k] != R[r_at + k]) {
                    Differs(
                        [&] {
                            return "sample " + std::to_string(i + 1) + " byte " + std::to_string(k);
                        },
                        false);
                }
            }
            s_at += length;
            r_at += length;
        }
        // A short S ends before s_at, and the unsigned difference would wrap to a huge number
        // without this test.
        const std::size_t after = S.size() > s_at ? S.size() - s_at : 0;
        Count(VELDRAN_LOSS_BYTES_AFTER_SAMPLES, static_cast<std::uint32_t>(after));
        Found.Differing += after;
        Found.Named += after;
        // Bytes that R has beyond its samples have no class, since the way back should end with
        // the last sample.
        if (R.size() > r_at) {
            for (std::size_t k = r_at; k < R.size(); ++k) {
                Differs(
                    [k] { return "byte " + std::to_string(k) + " after the round trip's samples"; },
                    false);
            }
        }
    }
};

}  // namespace

WayBackBytes ClassifyWayBack(std::span<const std::uint8_t> source,
                             std::span<const std::uint8_t> back) {
    Classifier classify{.S = source, .R = back, .Found = {}};
    const ModFacts in_s = ReadModFacts(source), in_r = ReadModFacts(back);
    // Every later offset rests on the channels, so nothing is compared when they disagree. The one
    // entry in Unexplained is enough for FifthLawFault to report a fault.
    if (in_s.Channels == 0 || in_r.Channels != in_s.Channels) {
        classify.Found.Unexplained.push_back(
            "the round trip is not a MOD module of the same "
            "channels");
        return classify.Found;
    }
    classify.Found.Short = source.size() < in_s.DeclaredSize();
    classify.Text(0, TitleSize, "title");
    classify.Samples();
    classify.SongBytes();
    classify.Patterns(in_s, in_r);
    classify.Bodies(in_s, in_r);
    return classify.Found;
}

std::string FifthLawFault(const WayBackBytes& found, const std::vector<LossItem>& named,
                          bool warned) {
    // Only the first fault is reported: unexplained bytes, then the warning, then the counts. The
    // counts are compared only once every differing byte has a class.
    if (!found.Unexplained.empty()) {
        std::string places;
        for (const std::string& place : found.Unexplained) {
            places += (places.empty() ? "" : ", ") + place;
        }
        return std::to_string(found.Differing - found.Named) +
               " bytes differ that veldran -v names in no class: " + places;
    }
    if (found.Short != warned) {
        return found.Short ? "the source is cut short and veldran does not warn"
                           : "veldran warns of a short source that is whole";
    }
    // Every class of byte that the way back changes, named with the count the source has, and
    // no other such class named.
    constexpr LossKind ByteClasses[] = {
        VELDRAN_LOSS_PANNING_DROPPED,          VELDRAN_LOSS_EXTENDED_DROPPED,
        VELDRAN_LOSS_BREAK_ROWS_DROPPED,       VELDRAN_LOSS_LOUD_VOLUMES_LIMITED,
        VELDRAN_LOSS_PERIODS_ABOVE_TABLE,      VELDRAN_LOSS_PERIODS_OFF_TABLE,
        VELDRAN_LOSS_INSTRUMENTS_ABOVE_127,    VELDRAN_LOSS_FINETUNES_IGNORED,
        VELDRAN_LOSS_LOOPS_PAST_END,           VELDRAN_LOSS_LOOPS_CUT_AT_END,
        VELDRAN_LOSS_LOOP_LENGTHS_ZERO,        VELDRAN_LOSS_EMPTY_SLOT_SETTINGS,
        VELDRAN_LOSS_RESTART_POSITION,         VELDRAN_LOSS_RESTART_BYTE,
        VELDRAN_LOSS_ORDER_ENTRY_AT_END,       VELDRAN_LOSS_TEXTS_AFTER_NUL,
        VELDRAN_LOSS_TEXTS_PADDED_WITH_SPACES, VELDRAN_LOSS_SIGNATURE,
        VELDRAN_LOSS_BYTES_AFTER_SAMPLES,
    };
    for (const LossKind kind : ByteClasses) {
        const auto expected = found.Counts.find(kind);
        // A class missing on either side reads as 0, so the comparison works both ways: a loss in
        // S that was not named gives 0 against 1, and one named without cause gives 1 against 0.
        // Kinds outside ByteClasses are not looked at.
        const std::uint32_t want = expected == found.Counts.end() ? 0 : expected->second;
        const auto item = std::find_if(named.begin(), named.end(),
                                       [kind](const LossItem& it) { return it.Kind == kind; });
        const std::uint32_t got = item == named.end() ? 0 : item->Count;
        if (got != want) {
            return "loss kind " + std::to_string(static_cast<int>(kind)) + ": veldran -v counts " +
                   std::to_string(got) + ", the source has " + std::to_string(want) +
                   (item == named.end() ? "" : " (\"" + item->Text + "\")");
        }
    }
    return {};
}

std::string SixthLawFault(std::span<const std::uint8_t> source,
                          const std::vector<LossItem>& kvl2mod) {
    std::uint32_t one_word = 0;
    for (std::size_t i = 0; i < SampleCount; ++i) {
        const SampleHeader s = HeaderOf(source, i);
        // A loop is cut to one word when it starts on the sample's last word: with a length of
        // 100, a loop of 2 or more from word 99 has only that word left. A loop from word 98 keeps
        // two and is not counted.
        one_word += s.LoopLength > NoLoopWords && s.LoopStart + 1u == s.Length ? 1 : 0;
    }
    for (const LossItem& item : kvl2mod) {
        // The only item allowed is the grown loops with exactly this count; any other kind, or
        // another number, is a fault.
        if (item.Kind != VELDRAN_LOSS_LOOPS_GROWN_PAST_END || item.Count != one_word) {
            return "kvl2mod names what veldran did not: \"" + item.Text + "\"";
        }
    }
    const bool grown_named = std::any_of(kvl2mod.begin(), kvl2mod.end(), [](const LossItem& it) {
        return it.Kind == VELDRAN_LOSS_LOOPS_GROWN_PAST_END;
    });
    // The loop above passes an empty report, so loops that should have been named but were not are
    // caught here.
    if (one_word != 0 && !grown_named) {
        return std::to_string(one_word) + " loops cut to one word, which kvl2mod does not name";
    }
    return {};
}
