#include "tests/oracle/in_process.h"

#include <algorithm>
#include <numeric>

#include "kvl2mod/conversion.h"
#include "mod/mod_reader.h"
#include "mod/source_layout.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_song.h"

VeldranConversion VeldranInProcess(std::span<const std::uint8_t> source) {
    VeldranConversion conversion;
    TestSong song;
    OpenFile file = MemoryFile(Bytes(source.begin(), source.end()));
    const SourceLayout layout = DetectLayout(file).Layout;
    if (layout == SourceLayout::Unrecognised) {
        conversion.Refusal = "Unknown module type";
        return conversion;
    }
    const std::uint16_t channels = ChannelsOf(layout);
    const LoadResult loaded =
        LoadSourceCountingLosses(song.Model, file, channels, conversion.Losses);
    if (loaded.Status == LoadStatus::TooManyPatterns) {
        conversion.Refusal = "Too many patterns: " + std::to_string(loaded.PatternsUsed) +
                             " used, at most " + std::to_string(loaded.PatternsFit) + " fit with " +
                             std::to_string(channels) + " channels.";
        return conversion;
    }
    if (loaded.Status != LoadStatus::Loaded) {
        conversion.Failure = "the converter could not load the file";
        return conversion;
    }
    conversion.Truncated = loaded.Truncated;
    conversion.Kvl = KvlBytes(song.Model);
    return conversion;
}

std::optional<Bytes> Kvl2ModInProcess(std::span<const std::uint8_t> kvl) {
    TestSong song;
    SourceFile source;
    source.Status = SourceStatus::Opened;
    source.File = MemoryFile(Bytes(kvl.begin(), kvl.end()));
    source.Size = kvl.size();
    ModImage image;
    if (ConvertKvl(song.Model, source, false, image).Outcome != ConversionOutcome::Converted) {
        return std::nullopt;
    }
    return JoinedPieces(image.File.View());
}

bool ChangesTheSound(const ModToKvlLosses& named, std::span<const std::uint8_t> source) {
    const std::uint32_t extended =
        std::accumulate(named.Extended.begin(), named.Extended.end(), std::uint32_t{0});
    const bool lost = named.Panning != 0 || extended != 0 || named.BreakRows != 0 ||
                      named.LoudVolumes != 0 || named.PeriodsAboveTable != 0 ||
                      named.Finetunes != 0 || named.LoopsPastEnd != 0;
    const std::optional<ModBuilder> module = ParseModule(source);
    if (lost || !module || source.size() < ReadModFacts(source).DeclaredSize()) {
        return true;
    }
    return std::any_of(module->Samples.begin(), module->Samples.end(), [](const ModSample& s) {
        return s.LoopLengthWords > 1 && s.LoopStartWords + s.LoopLengthWords > s.LengthWords;
    });
}
