// SPDX-License-Identifier: MIT
#include "mod/mod_fit.h"

#include <algorithm>
#include <string_view>

#include "mod/cell_translation.h"
#include "mod/mod_layout.h"
#include "mod/mod_reader.h"
#include "mod/mod_writer.h"
#include "util/byte_order.h"

namespace {

using namespace ModLayout;

// A text without the padding at its end: a MOD field is padded with NUL bytes and a KVL field
// with spaces, so neither counts. Written out rather than as find_last_not_of(" \0"), which
// looks each byte up in the set with a call of its own: over the 63 names of every module that
// was a fifth of a small module's conversion.
std::string_view Significant(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) {
        --end;
    }
    return text.substr(0, end);
}

// A MOD field ends at its width or its first NUL byte.
bool CutInField(const Text& text, std::size_t width) {
    const std::string_view kept = Significant(text.View());
    return kept.size() > width || kept.find('\0') != std::string_view::npos;
}

void TallySlot(KvlToModLosses& losses, const SampleSlot& slot, std::size_t index) {
    losses.SlotFields += slot.Reserved != 0 || slot.SlotWord != DefaultSlotWord ? 1 : 0;
    if (index >= SampleCount) {
        const bool holds = !Significant(slot.Name.View()).empty() || slot.Volume != DefaultVolume ||
                           slot.LoopStart != 0 || slot.LoopEnd != 0;
        losses.SlotsAbove31 += holds ? 1 : 0;
        return;
    }
    losses.NamesCut += CutInField(slot.Name, NameSize) ? 1 : 0;
    losses.OddLengths += slot.Length % BytesPerWord;
    const ModSampleFields fields = SampleFieldsFor(slot);
    const SampleBytes back =
        SampleBytesOf(fields.LengthWords, fields.LoopStartWords, fields.LoopLengthWords);
    losses.LoopsMoved += back.LoopStart != slot.LoopStart || back.LoopEnd != slot.LoopEnd ? 1 : 0;
    // A loop of one word at the sample's end grows to two, the shortest a MOD loop is, and so
    // ends past the sample: its start is what the way back needs, and players may cut it. The
    // MOD reader gives it back cut at the end, so this is no change of the song, only of what
    // the MOD module holds.
    const bool looped = fields.LoopLengthWords > NoLoopWords;
    const std::uint32_t loop_end = fields.LoopStartWords + fields.LoopLengthWords;
    losses.LoopsGrownPastEnd += looped && loop_end > fields.LengthWords ? 1 : 0;
}

void TallyOrders(KvlToModLosses& losses, const OrderList& orders, const ModOrders& written,
                 std::size_t channels) {
    losses.NoEndMarker = written.EndMarked ? 0 : 1;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        // The end marker is kept; without one, position 128 is an entry like the others.
        if (written.EndMarked && i == written.SongLength) {
            continue;
        }
        if (i >= OrderCount) {
            losses.EntriesFrom128 += orders[i] != 0 ? 1 : 0;
        } else {
            losses.EntriesOutOfRange += orders[i] >= PatternCapacity(channels) ? 1 : 0;
        }
    }
}

void TallyKvlCellLosses(KvlToModLosses& losses, const std::uint8_t* cells, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t lost = CellBackLosses(GetLittleLong(cells + k * CellBytes));
        // Most cells lose nothing (every cell that veldran writes comes back whole), and counting
        // stores the tally back after each cell, since the cells' bytes might lie in it: a cell
        // that loses nothing is passed over.
        if (lost == NoCellLoss) {
            continue;
        }
        losses.NotesWithoutPeriod += (lost & NoteWithoutPeriod) != 0 ? 1 : 0;
        losses.VolumesAbove64 += (lost & VolumeAbove64) != 0 ? 1 : 0;
        losses.VolumesBesideEffects += (lost & VolumeBesideEffect) != 0 ? 1 : 0;
        losses.UnusedCodes += (lost & UnusedCode) != 0 ? 1 : 0;
        losses.EffectsHeldAsNone += (lost & EffectHeldAsNone) != 0 ? 1 : 0;
    }
}

}  // namespace

std::string WhyModCannotHold(const SongModel& model) {
    for (std::size_t i = 0; i < model.Slots.size(); ++i) {
        const std::uint32_t length = model.Slots[i].Length;
        if (length != 0 && i >= SampleCount) {
            return "slot " + std::to_string(i + 1) + " holds a sample; a MOD module has " +
                   std::to_string(SampleCount);
        }
        if (length > MaxSampleBytes) {
            return "the sample in slot " + std::to_string(i + 1) + " has " +
                   std::to_string(length) + " bytes; a MOD sample holds at most " +
                   std::to_string(MaxSampleBytes);
        }
    }
    return {};
}

void TallyKvlToModLosses(const SongModel& model, std::size_t stored_patterns,
                         KvlToModLosses& losses) {
    losses.TitlesCut = CutInField(model.Title, TitleSize) ? 1 : 0;
    for (std::size_t i = 0; i < model.Slots.size(); ++i) {
        TallySlot(losses, model.Slots[i], i);
    }
    const std::size_t channels = model.ChannelCount;
    const ModOrders written = OrdersFor(model.Orders, channels, stored_patterns);
    TallyOrders(losses, model.Orders, written, channels);

    const std::size_t pattern_bytes = PatternBytes(channels);
    const std::size_t named = std::min(stored_patterns, written.PatternsWritten);
    for (std::size_t p = named; p < stored_patterns; ++p) {
        losses.PatternsUnnamed +=
            HoldsACell(model.Patterns + p * pattern_bytes, pattern_bytes) ? 1 : 0;
    }
    TallyKvlCellLosses(losses, model.Patterns, named * RowsPerPattern * channels);
}
