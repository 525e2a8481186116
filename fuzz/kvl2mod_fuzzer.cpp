// The fuzz target over kvl2mod's conversion: arbitrary bytes as a KVL file, converted as a
// verbose run converts them (the header's checks, the refusal of what no MOD module holds, the
// load, the tally of losses, the image, the report), with the file in memory. Each input must be
// refused with the reason its bytes call for, read independently of the project's code, or give
// a MOD module that veldran reads back whole; and when neither program counts a loss, veldran
// gives back the same song. A finding is a crash, a sanitizer report or a failed check.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "kvl/kvl_reader.h"
#include "kvl2mod/report.h"
#include "mod/mod_layout.h"
#include "tests/support/kvl_builder.h"
#include "tests/support/mod_builder.h"
#include "util/block_memory.h"

namespace {

constexpr std::size_t ModSlots = 31;
constexpr std::uint32_t LongestSample = 131070;

// Whether a MOD module can hold the song of a sound file, by what its bytes declare.
bool ModCanHold(const KvlFacts& facts) {
    for (std::size_t slot = 0; slot < facts.Lengths.size(); ++slot) {
        const std::uint32_t length = facts.Lengths[slot];
        if ((slot >= ModSlots && length != 0) || length > LongestSample) {
            return false;
        }
    }
    return true;
}

bool NothingLost(const KvlConversion& conversion) {
    const KvlToModLosses& l = conversion.Losses;
    return conversion.UnfixedHeaderBytes == 0 &&
           l.TitlesCut + l.NamesCut + l.SlotsAbove31 + l.SlotFields + l.OddLengths + l.LoopsMoved +
                   l.NoEndMarker + l.EntriesFrom128 + l.EntriesOutOfRange + l.PatternsUnnamed +
                   l.NotesWithoutPeriod + l.VolumesAbove64 + l.VolumesBesideEffects +
                   l.UnusedCodes + l.EffectsHeldAsNone ==
               0;
}

// The text without the padding at its end, spaces in KVL and NUL bytes in MOD.
std::string_view Significant(const Text& text) {
    const std::string_view view = text.View();
    const std::size_t end = view.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? std::string_view() : view.substr(0, end + 1);
}

PackedCell CellOrEmpty(const KvlModule& module, std::size_t p, std::size_t r, std::size_t c) {
    return p < module.PatternCount ? module.Cell(p, r, c) : EmptyCell;
}

// The same song: every field the song model holds, texts without their padding, and patterns
// alike whether or not an empty one at the end is stored.
bool SameSong(const KvlModule& a, const KvlModule& b) {
    if (Significant(a.Title) != Significant(b.Title) || a.ChannelCount != b.ChannelCount ||
        a.Orders != b.Orders) {
        return false;
    }
    for (std::size_t slot = 0; slot < a.Samples.size(); ++slot) {
        const KvlSample &x = a.Samples[slot], &y = b.Samples[slot];
        if (Significant(x.Name) != Significant(y.Name) || x.Reserved != y.Reserved ||
            x.Volume != y.Volume || x.SlotWord != y.SlotWord || x.Length != y.Length ||
            x.LoopStart != y.LoopStart || x.LoopEnd != y.LoopEnd ||
            !std::equal(x.Body.begin(), x.Body.end(), y.Body.begin(), y.Body.end())) {
            return false;
        }
    }
    const std::size_t patterns = std::max(a.PatternCount, b.PatternCount);
    for (std::size_t p = 0; p < patterns; ++p) {
        for (std::size_t r = 0; r < RowsPerPattern; ++r) {
            for (std::size_t c = 0; c < a.ChannelCount; ++c) {
                if (CellOrEmpty(a, p, r, c) != CellOrEmpty(b, p, r, c)) {
                    return false;
                }
            }
        }
    }
    return true;
}

void CheckMod(Span kvl, const KvlFacts& facts, const Kvl2ModRun& run) {
    const ModFacts mod = ReadModFacts(run.Mod);
    Require(mod.Channels == facts.Channels && mod.DeclaredSize() == run.Mod.size(),
            "the MOD module is not the size its header makes, or has other channels");
    Require(mod.PatternsNamed == run.PatternsWritten, "the patterns written are not the orders'");
    Require(ParseModule(run.Mod).has_value(), "the tests' reader does not take the MOD module");

    static const MemoryFile mod_file("kvl2mod-fuzz-mod");
    const VeldranRun back = ConvertWithVeldran(mod_file, run.Mod);
    Require(back.Channels == facts.Channels && back.Loaded.Status == LoadStatus::Loaded &&
                !back.Loaded.Truncated,
            "veldran does not read kvl2mod's MOD module back whole");
    // kvl2mod writes nothing that veldran drops, but a pattern break's row.
    const ModToKvlLosses& dropped = back.Losses;
    Require(dropped.Panning == 0 && dropped.LoudVolumes == 0 && dropped.PeriodsAboveTable == 0 &&
                dropped.Finetunes == 0 && dropped.LoopsPastEnd == 0 &&
                std::all_of(dropped.Extended.begin(), dropped.Extended.end(),
                            [](std::uint32_t n) { return n == 0; }),
            "kvl2mod wrote what veldran drops");
    if (NothingLost(run.Conversion) && dropped.BreakRows == 0) {
        const KvlReadResult before = ReadKvl(kvl), after = ReadKvl(back.Kvl);
        Require(before.Ok() && after.Ok(), "a KVL module is not sound");
        Require(after.Module.PatternCount <= before.Module.PatternCount &&
                    SameSong(before.Module, after.Module),
                "with nothing lost, the round trip is not the same song");
    }
}

void Check(Span kvl) {
    static const MemoryFile kvl_file("kvl2mod-fuzz-kvl");
    const KvlFacts facts = ReadKvlFacts(kvl);
    const Kvl2ModRun run = ConvertWithKvl2Mod(kvl_file, kvl);
    const KvlConversion& conversion = run.Conversion;
    Require(conversion.Outcome != ConversionOutcome::CannotRead &&
                conversion.Outcome != ConversionOutcome::OutOfMemory,
            "reading the memory file or obtaining a block failed");
    if (!facts.Sound) {
        Require(conversion.Outcome == ConversionOutcome::NotSound && !conversion.Reason.empty(),
                "an unsound file is not refused as such, with a reason");
        return;
    }
    if (!ModCanHold(facts)) {
        Require(conversion.Outcome == ConversionOutcome::NotHeld && !conversion.Reason.empty(),
                "a song no MOD module holds is not refused as such, with a reason");
        return;
    }
    Require(conversion.Outcome == ConversionOutcome::Converted, "a song that fits is refused");
    const std::vector<std::string> report =
        Kvl2ModReportLines({.Source = "FUZZ.KVL",
                            .Target = "FUZZ.MOD",
                            .Channels = static_cast<std::uint16_t>(facts.Channels),
                            .Patterns = Plural(run.PatternsWritten, "pattern", "patterns"),
                            .Samples = 0,
                            .Bytes = run.Mod.size()},
                           conversion.UnfixedHeaderBytes, conversion.Losses);
    Require(report.size() == 1 || !NothingLost(conversion), "a loss line without a loss");
    CheckMod(kvl, facts, run);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Check(Span(data, size));
    Require(BlocksInUse() == 0, "a block was not given back");
    return 0;
}
