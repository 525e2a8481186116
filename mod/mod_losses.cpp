// SPDX-License-Identifier: MIT
#include "mod/mod_losses.h"

#include <algorithm>

#include "mod/cell_translation.h"
#include "mod/mod_image.h"
#include "mod/mod_writer.h"
#include "mod/source_layout.h"
#include "util/byte_order.h"
#include "util/text_field.h"

namespace {

using namespace ModLayout;

constexpr unsigned SubCommandShift = 4;
constexpr std::uint8_t Space = ' ';
// The top bit of a MOD cell is the top bit of its instrument number.
constexpr std::uint32_t InstrumentTopBit = 0x80000000;
constexpr std::uint16_t HighestPeriod = PeriodTable.front();
constexpr std::size_t EffectRange = 16 * 256;  // effect number, then parameter
// The low 12 bits of a MOD cell: its effect number, then its parameter.
constexpr std::uint32_t EffectIndexMask = EffectRange - 1;

// What a cell's effect and parameter lose.
constexpr void TallyEffect(ModToKvlLosses& tally, std::uint8_t effect, std::uint8_t parameter) {
    switch (static_cast<ModEffect>(effect)) {
        case ModEffect::Panning:
            ++tally.Panning;
            break;
        case ModEffect::Extended:
            ++tally.Extended[parameter >> SubCommandShift];
            break;
        case ModEffect::PatternBreak:
            tally.BreakRows += parameter != 0 ? 1 : 0;
            break;
        case ModEffect::SetVolume:
            tally.LoudVolumes += parameter > MaxVolume ? 1 : 0;
            break;
        default:
            break;
    }
}

// For every effect and parameter, whether TallyEffect counts anything: most cells lose nothing,
// and those then cost one table load instead of the switch's jump on the effect number, which
// was most of a real module's tally.
constexpr auto BuildEffectLoses() {
    std::array<bool, EffectRange> loses{};
    for (std::size_t index = 0; index < EffectRange; ++index) {
        ModToKvlLosses tally;
        TallyEffect(tally, static_cast<std::uint8_t>(index >> 8),
                    static_cast<std::uint8_t>(index & 0xFF));
        std::uint32_t counted = tally.Panning + tally.BreakRows + tally.LoudVolumes;
        for (const std::uint32_t extended : tally.Extended) {
            counted += extended;
        }
        loses[index] = counted != 0;
    }
    return loses;
}

constexpr auto EffectLoses = BuildEffectLoses();

}  // namespace

void TallyModCellLosses(ModToKvlLosses& tally, std::span<const std::uint8_t> cells) {
    for (std::size_t at = 0; at + CellBytes <= cells.size(); at += CellBytes) {
        const std::uint32_t value = SwapLong(cells.data() + at);
        const ModCellFields cell = SplitModCell(value);
        if (!PeriodComesBack(cell.Period)) {
            ++(cell.Period > HighestPeriod ? tally.PeriodsAboveTable : tally.PeriodsOffTable);
        }
        tally.InstrumentsAbove127 += (value & InstrumentTopBit) != 0 ? 1 : 0;
        if (EffectLoses[value & EffectIndexMask]) {
            TallyEffect(tally, cell.Effect, cell.Parameter);
        }
    }
}

namespace {

// Whether the way back writes NUL bytes where a text field holds spaces: at the end of its text
// before the first NUL, or after that NUL where nothing but spaces and NULs follows (anything
// else there is dropped text, counted on its own).
bool PaddedWithSpaces(std::span<const std::uint8_t> field) {
    const auto nul = std::find(field.begin(), field.end(), std::uint8_t{0});
    const bool ends_in_space = nul != field.begin() && *(nul - 1) == Space;
    return ends_in_space ||
           (!DropsTextAfterNul(field) && std::find(nul, field.end(), Space) != field.end());
}

void TallySample(ModToKvlLosses& tally, const ModSampleFields& sample) {
    tally.NamesWithTextAfterNul += DropsTextAfterNul(sample.Name) ? 1 : 0;
    tally.NamesPaddedWithSpaces += PaddedWithSpaces(sample.Name) ? 1 : 0;
    const bool body = sample.LengthWords != 0;
    const bool looped = sample.LoopLengthWords > NoLoopWords;
    if (sample.LoopLengthWords == 0) {
        ++tally.LoopLengthsZero;
        tally.LoopLengthsZeroWithoutBody += body ? 0 : 1;
    }
    if (!body) {
        tally.EmptySlotSettings += sample.Finetune != 0 || looped ? 1 : 0;
        return;
    }
    tally.Finetunes += sample.Finetune != 0 ? 1 : 0;
    // In 32 bits: start and length together reach past 65,535 words.
    const std::uint32_t loop_end = std::uint32_t{sample.LoopStartWords} + sample.LoopLengthWords;
    if (looped && sample.LoopStartWords >= sample.LengthWords) {
        ++tally.LoopsPastEnd;
    } else if (looped && loop_end > sample.LengthWords) {
        ++tally.LoopsCutAtEnd;
    }
}

}  // namespace

void TallyModHeaderLosses(ModToKvlLosses& tally,
                          std::span<const std::uint8_t, ModLayout::HeaderSize> header) {
    const std::uint8_t song_length = header[SongLengthOffset];
    tally.LongSongLength = song_length > OrderCount ? song_length : 0;
    const std::uint8_t restart = header[RestartByteOffset];
    const bool position = restart < NoRestartValue && restart < song_length && restart != 0;
    tally.RestartPosition = position ? restart : 0;
    tally.RestartByte = position ? NoRestartValue : restart;
    const auto title = header.subspan(TitleOffset, TitleSize);
    tally.TitlesWithTextAfterNul = DropsTextAfterNul(title) ? 1 : 0;
    tally.TitlesPaddedWithSpaces = PaddedWithSpaces(title) ? 1 : 0;
    const auto signature = header.subspan<SignatureOffset, SignatureSize>();
    const std::string_view written = WrittenSignature(ChannelsOf(ClassifySignature(signature)));
    std::copy(signature.begin(), signature.end(), tally.Signature.begin());
    tally.SignatureRewritten =
        !std::equal(signature.begin(), signature.end(), written.begin(), written.end());
    for (std::size_t i = 0; i < SampleCount; ++i) {
        TallySample(tally, ReadModSampleHeader(header, i));
    }
}

void TallyModFileLosses(ModToKvlLosses& tally,
                        std::span<const std::uint8_t, ModLayout::HeaderSize> header,
                        std::uint64_t file_size, const SongModel& model,
                        std::size_t stored_patterns) {
    const std::size_t song_length = header[SongLengthOffset];
    if (song_length < OrderCount) {
        const std::uint8_t entry = header[OrdersOffset + song_length];
        const std::uint8_t back =
            OrdersFor(model.Orders, model.ChannelCount, stored_patterns).Entries[song_length];
        tally.OrderEntryAtEndLost = entry != back;
        tally.OrderEntryAtEnd = entry;
        tally.OrderEntryWrittenBack = back;
    }
    const std::uint8_t* orders = header.data() + OrdersOffset;
    std::uint64_t end =
        PatternsOffset + (std::uint64_t{*std::max_element(orders, orders + OrderCount)} + 1) *
                             PatternBytes(model.ChannelCount);
    for (std::size_t i = 0; i < SampleCount; ++i) {
        end += std::uint64_t{ReadModSampleHeader(header, i).LengthWords} * BytesPerWord;
    }
    tally.BytesAfterSamples = file_size > end ? file_size - end : 0;
}
