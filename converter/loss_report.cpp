/*
 * Counts what a conversion loses, working on big-endian source bytes, and words the counts as
 * report lines. TallyCells and TallySampleHeaders add to a LossTally the caller owns and never
 * reset it, so cells can come in several pieces, before or after the headers. Both need the bytes
 * as they were before translation. ReportLines then reads the finished tally together with the
 * summary and leaves out the kinds whose count is zero.
 */
#include "converter/loss_report.h"

#include <numeric>

#include "converter/cell_translation.h"
#include "util/byte_order.h"

namespace {

using namespace ModLayout;

constexpr unsigned SubCommandShift = 4;
constexpr std::uint8_t FinetuneMask = 0x0F;  // the high nibble of the byte is not finetune
constexpr std::uint16_t NoLoopWords = 1;     // a loop of one word or none is no loop
constexpr std::uint16_t HighestPeriod = PeriodTable.front();
constexpr std::string_view LossIndent = "  ";
constexpr std::string_view HexDigits = "0123456789ABCDEF";
static_assert(HighestPeriod == 1712, "the report's wording names the highest period");

std::string Plural(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The noun follows the number read, not the number stored: "1 of 4 patterns stored", but "1 of 1
// pattern stored".
std::string SummaryLine(const ConversionSummary& summary) {
    return std::string(summary.Source) + " -> " + std::string(summary.Target) + ": " +
           std::to_string(summary.Channels) + " channels, " +
           std::to_string(summary.PatternsStored) + " of " +
           Plural(summary.PatternsRead, "pattern", "patterns") + " stored, " +
           Plural(summary.Samples, "sample", "samples") + ", " + std::to_string(summary.Bytes) +
           " bytes";
}

// "2 E1x, 1 E9x": how many of each sub-command, in the notation trackers show them in.
std::string SubCommandList(const std::array<std::uint32_t, SubCommandCount>& extended) {
    std::string list;
    for (std::size_t sub = 0; sub < SubCommandCount; ++sub) {
        if (extended[sub] != 0) {
            list += list.empty() ? "" : ", ";
            list += std::to_string(extended[sub]) + " E" + HexDigits[sub] + "x";
        }
    }
    return list;
}

}  // namespace

void TallyCells(LossTally& tally, std::span<const std::uint8_t> cells) {
    // A tail shorter than a cell is not counted, and an empty span adds nothing.
    for (std::size_t at = 0; at + CellSize <= cells.size(); at += CellSize) {
        const SourceCell cell = SplitSourceCell(SwapLong(cells.data() + at));
        // Tested apart from the effect, so one cell can add to two counts.
        if (cell.Period > HighestPeriod) {
            ++tally.PeriodsAboveTable;
        }
        switch (static_cast<SourceEffect>(cell.Effect)) {
            case SourceEffect::Panning:
                ++tally.Panning;
                break;
            case SourceEffect::Extended:
                // Parameter 0x93 shifts down to 9 and counts as E9x.
                ++tally.Extended[cell.Parameter >> SubCommandShift];
                break;
            case SourceEffect::PatternBreak:
                // D00 goes to row 0 anyway, so it loses nothing.
                tally.BreakRows += cell.Parameter != 0 ? 1 : 0;
                break;
            case SourceEffect::SetVolume:
                // The limit itself is no loss: C40 is 64 and stays uncounted, C41 is counted.
                tally.LoudVolumes += cell.Parameter > MaxVolume ? 1 : 0;
                break;
            default:
                break;
        }
    }
}

void TallySampleHeaders(LossTally& tally,
                        std::span<const std::uint8_t, ModLayout::HeaderSize> header) {
    for (std::size_t i = 0; i < SampleCount; ++i) {
        const std::uint8_t* sample = header.data() + SampleHeadersOffset + i * SampleHeaderSize;
        const std::uint16_t length = SwapWord(sample + LengthInHeader);
        if (length == 0) {
            continue;
        }
        if ((sample[FinetuneInHeader] & FinetuneMask) != 0) {
            ++tally.Finetunes;
        }
        // Start and length are both in words, so they compare without conversion. With a length of
        // 100, a loop from 100 counts; one from 99 does not, even when its own length carries it
        // past the end.
        if (SwapWord(sample + LoopLengthInHeader) > NoLoopWords &&
            SwapWord(sample + LoopStartInHeader) >= length) {
            ++tally.LoopsPastEnd;
        }
    }
}

std::vector<std::string> ReportLines(const ConversionSummary& summary, const LossTally& tally) {
    std::vector<std::string> lines{SummaryLine(summary)};
    // Appends one indented line, or nothing for a zero count; the detail follows the wording
    // directly, so it brings its own separator.
    const auto add = [&lines](std::uint32_t count, std::string_view one, std::string_view many,
                              const std::string& detail = {}) {
        if (count != 0) {
            lines.push_back(std::string(LossIndent) + Plural(count, one, many) + detail);
        }
    };
    add(tally.Panning, "panning effect (8xx) dropped", "panning effects (8xx) dropped");
    // The sum decides whether the line appears, and the list splits it up: two E1x and one E9x
    // give "3 extended effects (Exy) dropped: 2 E1x, 1 E9x".
    add(std::accumulate(tally.Extended.begin(), tally.Extended.end(), std::uint32_t{0}),
        "extended effect (Exy) dropped", "extended effects (Exy) dropped",
        ": " + SubCommandList(tally.Extended));
    add(tally.BreakRows, "pattern break (Dxx) to a row other than 0 now goes to row 0",
        "pattern breaks (Dxx) to a row other than 0 now go to row 0");
    add(tally.LoudVolumes,
        "set volume above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)",
        "set volumes above 64 (C41-CFF) limited: low 7 bits, at most 64 (C80 gives 0)");
    add(tally.PeriodsAboveTable, "note with a period above 1712 (below the lowest note) lost",
        "notes with a period above 1712 (below the lowest note) lost");
    add(tally.Finetunes, "sample with a non-zero finetune: finetune ignored",
        "samples with a non-zero finetune: finetune ignored");
    add(tally.LoopsPastEnd, "sample loop starts at or beyond its sample's end: the loop is lost",
        "sample loops start at or beyond their sample's end: the loops are lost");
    return lines;
}
