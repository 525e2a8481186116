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

}  // namespace

void TallyModCellLosses(ModToKvlLosses& tally, std::span<const std::uint8_t> cells) {
    for (std::size_t at = 0; at + CellBytes <= cells.size(); at += CellBytes) {
        const ModCellFields cell = SplitModCell(SwapLong(cells.data() + at));
        if (cell.Period > HighestPeriod) {
            ++tally.PeriodsAboveTable;
        }
        switch (static_cast<ModEffect>(cell.Effect)) {
            case ModEffect::Panning:
                ++tally.Panning;
                break;
            case ModEffect::Extended:
                ++tally.Extended[cell.Parameter >> SubCommandShift];
                break;
            case ModEffect::PatternBreak:
                tally.BreakRows += cell.Parameter != 0 ? 1 : 0;
                break;
            case ModEffect::SetVolume:
                tally.LoudVolumes += cell.Parameter > MaxVolume ? 1 : 0;
                break;
            default:
                break;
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
