// SPDX-License-Identifier: MIT
#include "tests/oracle/in_process.h"

#include <algorithm>

#include "convert/kvl_to_mod.h"
#include "convert/mod_to_kvl.h"
#include "tests/support/mod_builder.h"
#include "tests/support/test_song.h"

// Runs both converters on bytes in memory and judges what their loss reports mean for holding a
// round trip against its source. The KVL bytes from the first conversion are what the way back
// takes, and its losses are what WithGuessedBytesPutBack and ChangesTheSound look up through
// Named. Every conversion has its own song and image, so nothing carries over between calls.
VeldranConversion VeldranInProcess(std::span<const std::uint8_t> source) {
    VeldranConversion conversion;
    TestSong song;
    KvlImage image;
    const ConversionReport report = ConvertModToKvl(song.Model, source, true, image);
    switch (report.Status) {
        case ConversionStatus::Converted:
            conversion.Kvl = GatheredBytes(image.File);
            conversion.Losses = report.Losses;
            conversion.Warned = report.Truncated;
            break;
        // Both are verdicts on the file and keep the converter's message; running out of memory
        // goes to Failure instead, so it cannot pass for a refusal. Kvl stays empty in either
        // case.
        case ConversionStatus::NotAModule:
        case ConversionStatus::DoesNotFit:
            conversion.Refusal = report.Message;
            break;
        case ConversionStatus::OutOfMemory:
            conversion.Failure = "the converter could not load the file";
            break;
    }
    return conversion;
}

std::optional<Bytes> Kvl2ModInProcess(std::span<const std::uint8_t> kvl) {
    TestSong song;
    ModImage image;
    if (!ConvertKvlToMod(song.Model, kvl, kvl.size(), false, image).Converted()) {
        return std::nullopt;
    }
    return GatheredBytes(image.File);
}

std::vector<LossItem> Kvl2ModLossesInProcess(std::span<const std::uint8_t> kvl) {
    TestSong song;
    ModImage image;
    return ConvertKvlToMod(song.Model, kvl, kvl.size(), true, image).Losses;
}

// Gives the first item of the kind. An item whose count is 0 looks the same as none.
std::uint32_t Named(const std::vector<LossItem>& named, LossKind kind) {
    const auto item = std::find_if(named.begin(), named.end(),
                                   [kind](const LossItem& it) { return it.Kind == kind; });
    return item == named.end() ? 0 : item->Count;
}

std::vector<std::uint8_t> WithGuessedBytesPutBack(std::span<const std::uint8_t> source,
                                                  std::span<const std::uint8_t> back,
                                                  const std::vector<LossItem>& named) {
    // Starts as a copy of the round trip, so only the bytes written below can differ from it. Both
    // spans must reach past the sample headers and the restart byte; no index is checked.
    std::vector<std::uint8_t> put(back.begin(), back.end());
    if (Named(named, VELDRAN_LOSS_RESTART_BYTE) != 0) {
        put[ModFile::RestartAt] = source[ModFile::RestartAt];
    }
    if (Named(named, VELDRAN_LOSS_LOOP_LENGTHS_ZERO) != 0) {
        for (std::size_t i = 0; i < ModFile::SampleCount; ++i) {
            const std::size_t at = ModFile::SampleHeadersAt + i * ModFile::SampleHeaderSize +
                                   ModFile::LoopLengthInHeader;
            if (source[at] == 0 && source[at + 1] == 0) {
                // Clears the second byte only, turning a word of 00 01 into 00 00; the first stays
                // as the round trip has it.
                put[at + 1] = 0;
            }
        }
    }
    return put;
}

bool ChangesTheSound(const std::vector<LossItem>& named, std::span<const std::uint8_t> source) {
    constexpr LossKind Heard[] = {
        VELDRAN_LOSS_PANNING_DROPPED,
        VELDRAN_LOSS_EXTENDED_DROPPED,
        VELDRAN_LOSS_BREAK_ROWS_DROPPED,
        VELDRAN_LOSS_LOUD_VOLUMES_LIMITED,
        VELDRAN_LOSS_PERIODS_ABOVE_TABLE,
        VELDRAN_LOSS_PERIODS_OFF_TABLE,
        VELDRAN_LOSS_INSTRUMENTS_ABOVE_127,
        VELDRAN_LOSS_FINETUNES_IGNORED,
        VELDRAN_LOSS_LOOPS_PAST_END,
        VELDRAN_LOSS_LOOPS_CUT_AT_END,
        VELDRAN_LOSS_SIGNATURE,
    };
    const bool lost = std::any_of(std::begin(Heard), std::end(Heard),
                                  [&](LossKind kind) { return Named(named, kind) != 0; });
    const std::optional<ModBuilder> module = ParseModule(source);
    // A source that does not parse counts as changed, which also guards the use of module below.
    if (lost || !module || source.size() < ReadModFacts(source).DeclaredSize()) {
        return true;
    }
    return std::any_of(module->Samples.begin(), module->Samples.end(), [](const ModSample& s) {
        // Counted in words, and a length of 0 or 1 is no loop. Start 10 and length 8 in a sample
        // of 16 reach 18, past the end; start 8 reaches 16 and fits.
        return s.LoopLengthWords > 1 && s.LoopStartWords + s.LoopLengthWords > s.LengthWords;
    });
}
