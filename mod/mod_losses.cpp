#include "mod/mod_losses.h"

#include "mod/cell_translation.h"
#include "util/byte_order.h"

namespace {

using namespace ModLayout;

constexpr unsigned SubCommandShift = 4;
constexpr std::uint8_t FinetuneMask = 0x0F;  // the high nibble of the byte is not finetune
constexpr std::uint16_t HighestPeriod = PeriodTable.front();

}  // namespace

void TallyCells(LossTally& tally, std::span<const std::uint8_t> cells) {
    for (std::size_t at = 0; at + CellBytes <= cells.size(); at += CellBytes) {
        const SourceCell cell = SplitSourceCell(SwapLong(cells.data() + at));
        if (cell.Period > HighestPeriod) {
            ++tally.PeriodsAboveTable;
        }
        switch (static_cast<SourceEffect>(cell.Effect)) {
            case SourceEffect::Panning:
                ++tally.Panning;
                break;
            case SourceEffect::Extended:
                ++tally.Extended[cell.Parameter >> SubCommandShift];
                break;
            case SourceEffect::PatternBreak:
                tally.BreakRows += cell.Parameter != 0 ? 1 : 0;
                break;
            case SourceEffect::SetVolume:
                tally.LoudVolumes += cell.Parameter > MaxVolume ? 1 : 0;
                break;
            default:
                break;
        }
    }
}

void TallySampleHeaders(LossTally& tally,
                        std::span<const std::uint8_t, ModLayout::HeaderSize> header) {
    const std::uint8_t song_length = header[SongLengthOffset];
    tally.LongSongLength = song_length > OrderCount ? song_length : 0;
    for (std::size_t i = 0; i < SampleCount; ++i) {
        const std::uint8_t* sample = header.data() + SampleHeadersOffset + i * SampleHeaderSize;
        const std::uint16_t length = SwapWord(sample + LengthInHeader);
        if (length == 0) {
            continue;
        }
        if ((sample[FinetuneInHeader] & FinetuneMask) != 0) {
            ++tally.Finetunes;
        }
        if (SwapWord(sample + LoopLengthInHeader) > NoLoopWords &&
            SwapWord(sample + LoopStartInHeader) >= length) {
            ++tally.LoopsPastEnd;
        }
    }
}
