// SPDX-License-Identifier: MIT
// The fuzz target: the whole conversion of arbitrary bytes, as a verbose run does it (detection,
// loading with the loss tally, the complete target image, the report), on the bytes in memory.
// Every result is checked against what the source's bytes declare, read independently of the
// converter; every target must come back from kvl2mod's conversion and veldran's byte for byte,
// the first law of the way back; and kvl2mod's MOD module of it may differ from the source only
// in bytes that the report names, with their counts, and kvl2mod's report may name only what
// veldran's implies (the fifth and sixth laws, by the tests' own rules). A finding is a crash, a
// sanitizer report or a failed check.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "convert/mod_to_kvl.h"
#include "fuzz/fuzz_support.h"
#include "kvl/kvl_reader.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/cell_rules.h"
#include "tests/support/mod_builder.h"
#include "tests/support/way_back_bytes.h"
#include "util/byte_order.h"
#include "util/sign_flip.h"

namespace {

constexpr std::size_t SourceSlots = 31;

// The cell the target must hold, by the tests' own rules: that of a cell the source supplied
// whole, an empty cell for one it cut off or never had.
PackedCell ExpectedCell(Span source, std::size_t k) {
    const std::size_t at = ModBuilder::HeaderBytes + k * CellBytes;
    return at + CellBytes <= source.size()
               ? PackKvlCell(ExpectedKvlCell(DecodeModCell(source.data() + at)))
               : EmptyCell;
}

// The body's bytes are those of `source` with the sign flipped, as far as it goes, then silence.
// Bodies reach megabytes, so the loops are kept free of branches.
bool BodyIsSourceThenSilence(Span body, Span source) {
    const std::size_t present = std::min(body.size(), source.size());
    std::uint8_t differ = 0;
    for (std::size_t i = 0; i < present; ++i) {
        differ |= static_cast<std::uint8_t>(body[i] ^ source[i] ^ SignBit);
    }
    for (std::size_t i = present; i < body.size(); ++i) {
        differ |= static_cast<std::uint8_t>(body[i] ^ UnsignedSilence);
    }
    return differ == 0;
}

void CheckTarget(Span source, const ModFacts& facts, const SongModel& model,
                 const KvlImage& written, Span target) {
    const KvlReadResult read = ReadKvl(target);
    Require(read.Ok(), "the target does not read back as a sound KVL module");
    const KvlModule& module = read.Module;
    Require(written.PatternsStored == module.PatternCount && written.File.Bytes == target.size(),
            "the writer's outcome is not what it wrote");
    const std::size_t channels = facts.Channels;
    const std::size_t pattern_bytes = PatternBytes(channels);
    const std::size_t stored = module.PatternCount;
    Require(module.ChannelCount == channels, "the target's channel count is not the source's");
    Require(stored >= 1 && stored <= facts.PatternsNamed && stored <= PatternCapacity(channels),
            "the stored pattern count is outside 1 to what was read and fits");

    std::size_t lengths = 0;
    for (const KvlSample& sample : module.Samples) {
        lengths += sample.Length;
    }
    Require(lengths == facts.BodyBytes, "the target's lengths are not the source's");
    Require(target.size() == KvlLayout::PatternsOffset + stored * pattern_bytes + lengths,
            "the target's size is not what its header makes");

    // The pattern section is the store's first patterns, and every pattern after them is empty,
    // so none in use was left out.
    const Span store(model.Patterns, PatternCapacity(channels) * pattern_bytes);
    Require(std::equal(module.Patterns.begin(), module.Patterns.end(), store.begin()),
            "the target's patterns are not the store's first patterns");
    static const std::vector<std::uint8_t> empty_store(PatternStoreSize, EmptyCellByte);
    const Span after = store.subspan(module.Patterns.size());
    Require(std::memcmp(after.data(), empty_store.data(), after.size()) == 0,
            "a pattern after the stored ones is in use");
    for (std::size_t k = 0; k < stored * RowsPerPattern * channels; ++k) {
        Require(GetLittleLong(module.Patterns.data() + k * CellBytes) == ExpectedCell(source, k),
                "a stored cell is not its source cell's translation");
    }

    std::size_t from = ModBuilder::HeaderBytes + facts.PatternsNamed * pattern_bytes;
    for (std::size_t slot = 0; slot < module.Samples.size(); ++slot) {
        const Span body = module.Samples[slot].Body;
        Require(slot < SourceSlots || body.empty(), "a slot beyond the source's has a body");
        Require(BodyIsSourceThenSilence(body, from < source.size() ? source.subspan(from) : Span()),
                "a body byte is neither its source byte with the sign flipped nor silence");
        from += body.size();
    }
}

// The laws of the way back: kvl2mod's MOD module of the target, converted again, is the target;
// it differs from the source only where the report says, and kvl2mod names nothing more.
void CheckRoundTrip(Span source, const ConversionReport& report, Span target) {
    const ConversionRun back = ConvertWithKvl2Mod(target);
    Require(back.Report.Converted(), "kvl2mod does not convert a KVL module that veldran wrote");
    const ConversionRun again = ConvertWithVeldran(back.Target);
    Require(again.Report.Converted() && !again.Report.Truncated,
            "veldran does not read kvl2mod's MOD module back whole");
    Require(again.Target.size() == target.size() &&
                std::equal(again.Target.begin(), again.Target.end(), target.begin()),
            "KVL to MOD to KVL is not the identity");
    const WayBackBytes found = ClassifyWayBack(source, back.Target);
    const std::string fifth = FifthLawFault(found, report.Losses, report.Truncated);
    if (!fifth.empty()) {
        std::fprintf(stderr, "%s\n", fifth.c_str());
    }
    Require(fifth.empty(), "the way back changes a byte that veldran -v does not name");
    const std::string sixth = SixthLawFault(source, back.Report.Losses);
    if (!sixth.empty()) {
        std::fprintf(stderr, "%s\n", sixth.c_str());
    }
    Require(sixth.empty(), "kvl2mod names a loss that veldran's report does not");
}

void Convert(Span source) {
    const ModFacts facts = ReadModFacts(source);
    OwnedSong song;
    Require(song.Ready(), "no pattern store");
    KvlImage written;
    const ConversionReport report = ConvertModToKvl(song.Model, source, true, written);
    if (facts.Channels == 0) {
        Require(
            report.Status == ConversionStatus::NotAModule && report.Message == UnknownModuleType,
            "a file of no known layout is not refused as such");
        return;
    }
    const bool fits = facts.PatternsNamed <= PatternCapacity(facts.Channels);
    Require(report.Status != ConversionStatus::OutOfMemory, "a block could not be obtained");
    Require(report.Converted() == fits,
            "the source is refused although it fits, or converted although it does not");
    if (!fits) {
        Require(report.Message.starts_with(
                    "Too many patterns: " + std::to_string(facts.PatternsNamed) + " used"),
                "too many patterns are not refused as such");
        return;
    }
    Require(!report.Truncated == (source.size() >= facts.DeclaredSize()),
            "truncated is not the same as shorter than declared");
    const Bytes target = GatheredBytes(written.File);
    Require(report.Song.TargetBytes == target.size(), "the report's size is not the target's");
    CheckTarget(source, facts, song.Model, written, target);
    for (const LossItem& item : report.Losses) {
        Require(item.Count != 0 && !item.Text.empty(), "a loss item without a loss");
    }
    CheckRoundTrip(source, report, target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Convert(Span(data, size));
    Require(BlocksInUse() == 0, "a block was not given back");
    return 0;
}
