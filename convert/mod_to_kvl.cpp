// SPDX-License-Identifier: MIT
#include "convert/mod_to_kvl.h"

#include <string>

#include "convert/mod_to_kvl_report.h"
#include "mod/mod_reader.h"
#include "mod/source_layout.h"

namespace {

// "65 used, at most 64 fit with 4 channels".
std::string TooManyPatterns(const LoadResult& loaded, std::uint16_t channels) {
    return std::to_string(loaded.PatternsUsed) + " used, at most " +
           std::to_string(loaded.PatternsFit) + " fit with " + std::to_string(channels) +
           " channels";
}

}  // namespace

ConversionReport ConvertModToKvl(SongModel& model, ByteView mod, bool count_losses,
                                 KvlImage& image) {
    // Done before the first check, so that a refusal leaves nothing of an earlier conversion in an
    // image that is used again.
    image.File.Clear();
    const SourceLayout layout = DetectLayout(mod);
    if (layout == SourceLayout::Unrecognised) {
        return Refused(Direction::ModToKvl, ConversionStatus::NotAModule,
                       std::string(UnknownModuleType));
    }
    const std::uint16_t channels = ChannelsOf(layout);
    ModToKvlLosses losses;
    // Without the count, `losses` is neither filled nor read, and the report's list stays empty.
    const LoadResult loaded = count_losses ? LoadSourceCountingLosses(model, mod, channels, losses)
                                           : LoadSource(model, mod, channels);
    // Of the load's outcomes only this one refuses the song; a source that ends early goes on and
    // is marked in the report.
    if (loaded.Status == LoadStatus::TooManyPatterns) {
        std::string reason = TooManyPatterns(loaded, channels);
        // The message is put together while `reason` still holds its text, as both are moved into
        // the report below.
        std::string message = "Too many patterns: " + reason + ".";
        return Refused(Direction::ModToKvl, ConversionStatus::DoesNotFit, std::move(message),
                       std::move(reason));
    }
    if (!BuildKvlImage(model, image)) {
        // The build started after the first clear, so the file is cleared again for the promise
        // that a refusal leaves nothing to write.
        image.File.Clear();
        return Refused(Direction::ModToKvl, ConversionStatus::OutOfMemory,
                       std::string(NotEnoughMemory));
    }

    ConversionReport report;
    report.Truncated = loaded.Truncated;
    report.Song = FactsOf(model, loaded.PatternsUsed, image.PatternsStored, image.File.Bytes);
    if (count_losses) {
        // A view of fixed size needs at least HeaderSize bytes in `mod`, so this must stay behind
        // the layout check.
        const auto header = mod.first<ModLayout::HeaderSize>();
        // The tally is completed only here because it needs the number of patterns stored, which
        // the image has once it is built.
        TallyModFileLosses(losses, header, mod.size(), model, image.PatternsStored);
        report.Losses = ModToKvlLossItems(losses, header[ModLayout::SongLengthOffset], channels);
    }
    return report;
}
