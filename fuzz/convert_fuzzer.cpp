// The fuzz target: the whole conversion of arbitrary bytes, as a verbose run does it (detection,
// loading with the loss tally, the complete target image, the report), with the source in a
// memory file. Every result is checked against what the source's bytes declare, read
// independently of the converter; and every target must come back from kvl2mod's conversion and
// veldran's byte for byte, the first law of the way back. A finding is a crash, a sanitizer
// report or a failed check.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kvl/kvl_reader.h"
#include "kvl/kvl_writer.h"
#include "mod/cell_translation.h"
#include "mod/mod_reader.h"
#include "mod/source_layout.h"
#include "tests/support/cell_rules.h"
#include "tests/support/mod_builder.h"
#include "util/byte_order.h"
#include "veldran/report.h"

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
        differ |= static_cast<std::uint8_t>(body[i] ^ source[i] ^ ModLayout::SignBit);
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

// The first law: kvl2mod's MOD module of the target, converted again, is the target.
void CheckRoundTrip(Span target) {
    static const MemoryFile kvl_file("veldran-fuzz-kvl"), mod_file("veldran-fuzz-back");
    const Kvl2ModRun back = ConvertWithKvl2Mod(kvl_file, target);
    Require(back.Conversion.Outcome == ConversionOutcome::Converted,
            "kvl2mod does not convert a KVL module that veldran wrote");
    const VeldranRun again = ConvertWithVeldran(mod_file, back.Mod);
    Require(again.Loaded.Status == LoadStatus::Loaded && !again.Loaded.Truncated,
            "veldran does not read kvl2mod's MOD module back whole");
    Require(again.Kvl.size() == target.size() &&
                std::equal(again.Kvl.begin(), again.Kvl.end(), target.begin()),
            "KVL to MOD to KVL is not the identity");
}

void Convert(Span source) {
    static const MemoryFile source_file("veldran-fuzz-source");
    const ModFacts facts = ReadModFacts(source);
    SourceFile opened = source_file.Hold(source);

    OwnedSong song;
    Require(song.Ready(), "no pattern store");
    const LayoutDetection detected = DetectLayout(opened.File);
    Require(detected.Error == 0, "reading the memory file failed");
    const SourceLayout layout = detected.Layout;
    Require(ChannelsOf(layout) == facts.Channels, "the layout is not what the signature names");
    if (layout == SourceLayout::Unrecognised) {
        return;
    }
    ModToKvlLosses losses;
    const LoadResult loaded =
        LoadSourceCountingLosses(song.Model, opened.File, ChannelsOf(layout), losses);
    Require(!opened.File.IsOpen(), "the reader left the source open");
    Require(loaded.PatternsUsed == facts.PatternsNamed, "the patterns used are not the orders'");
    const bool fits = facts.PatternsNamed <= PatternCapacity(facts.Channels);
    Require(loaded.Status != LoadStatus::OutOfMemory, "a body could not be obtained");
    Require(loaded.Status != LoadStatus::ReadFailed, "reading the memory file failed");
    Require((loaded.Status == LoadStatus::Loaded) == fits,
            "the source is refused although it fits, or loaded although it does not");
    if (!fits) {
        return;
    }
    Require(loaded.Truncated == (source.size() < facts.DeclaredSize()),
            "truncated is not the same as shorter than declared");

    KvlImage written;
    BuildKvlImage(song.Model, written);
    const Bytes target = JoinedPieces(written.File.View());
    CheckTarget(source, facts, song.Model, written, target);

    const std::size_t samples = static_cast<std::size_t>(
        std::count_if(song.Model.Slots.begin(), song.Model.Slots.end(),
                      [](const SampleSlot& slot) { return slot.Length != 0; }));
    const ConversionSummary summary = {
        .Source = "FUZZ.MOD",
        .Target = "FUZZ.KVL",
        .Channels = ChannelsOf(layout),
        .Patterns = PatternsStored(loaded.PatternsUsed, written.PatternsStored),
        .Samples = samples,
        .Bytes = written.File.Bytes};
    Require(!ReportLines(summary, losses).empty(), "the report has no summary line");
    CheckRoundTrip(target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Convert(Span(data, size));
    Require(BlocksInUse() == 0, "a block was not given back");
    return 0;
}
