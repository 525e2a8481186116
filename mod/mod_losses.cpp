// SPDX-License-Identifier: MIT
#include "mod/mod_losses.h"

#include "mod/cell_translation.h"
#include "mod/mod_image.h"
#include "util/byte_order.h"
#include "util/text_field.h"

namespace {

using namespace ModLayout;

constexpr unsigned SubCommandShift = 4;
constexpr std::uint8_t FinetuneMask = 0x0F;  // the high nibble of the byte is not finetune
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
        if (cell.Period > HighestPeriod) {
            ++tally.PeriodsAboveTable;
        }
        if (EffectLoses[value & EffectIndexMask]) {
            TallyEffect(tally, cell.Effect, cell.Parameter);
        }
    }
}

void TallyModHeaderLosses(ModToKvlLosses& tally,
                          std::span<const std::uint8_t, ModLayout::HeaderSize> header) {
    const std::uint8_t song_length = header[SongLengthOffset];
    tally.LongSongLength = song_length > OrderCount ? song_length : 0;
    const std::uint8_t restart = header[RestartByteOffset];
    tally.RestartPosition = restart < NoRestartValue && restart < song_length ? restart : 0;
    tally.TitlesWithTextAfterNul =
        DropsTextAfterNul(header.subspan(TitleOffset, TitleSize)) ? 1 : 0;
    for (std::size_t i = 0; i < SampleCount; ++i) {
        const ModSampleFields sample = ReadModSampleHeader(header, i);
        tally.NamesWithTextAfterNul += DropsTextAfterNul(sample.Name) ? 1 : 0;
        if (sample.LengthWords == 0) {
            continue;
        }
        if ((sample.Finetune & FinetuneMask) != 0) {
            ++tally.Finetunes;
        }
        if (sample.LoopLengthWords > NoLoopWords && sample.LoopStartWords >= sample.LengthWords) {
            ++tally.LoopsPastEnd;
        }
    }
}
