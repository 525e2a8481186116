// SPDX-License-Identifier: MIT
#include "mod/mod_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "mod/cell_translation.h"
#include "mod/mod_image.h"
#include "mod/mod_layout.h"
#include "util/contract.h"
#include "util/text_field.h"

namespace {

using namespace ModLayout;

// Lengths and loop points are kept in 32 bits: a length word of 0xFFFF is 131,070 bytes, and
// loop start plus loop length can pass 65,535 words.
constexpr std::uint32_t WordBytes = BytesPerWord;

using Header = std::span<const std::uint8_t, HeaderSize>;

// Every field of the slot: the model may hold another song's slot.
void LoadSlot(SampleSlot& slot, const ModSampleFields& fields) {
    slot.Name = FixedFieldToText(fields.Name);
    slot.Reserved = 0;
    slot.Volume = fields.Volume;  // kept as it is, even above 64
    slot.SlotWord = DefaultSlotWord;
    const SampleBytes bytes =
        SampleBytesOf(fields.LengthWords, fields.LoopStartWords, fields.LoopLengthWords);
    slot.Length = bytes.Length;
    slot.LoopStart = bytes.LoopStart;
    slot.LoopEnd = bytes.LoopEnd;
}

// Copies the order entries, clears those a MOD module does not have and sets the end marker;
// returns the highest of the 128 entries. Every one of them counts, also those after the song
// length: trackers store every pattern that any entry names, so the sample bodies begin after
// the highest of them, and a reader that counted only the entries played would look for the
// bodies too early in each module that keeps an unplayed pattern.
std::uint8_t LoadOrders(OrderList& orders, const Header& header) {
    const std::uint8_t* entries = header.data() + OrdersOffset;
    std::copy_n(entries, OrderCount, orders.begin());
    std::fill(orders.begin() + OrderCount, orders.end(), std::uint8_t{0});
    orders[header[SongLengthOffset]] = OrderEndMarker;
    return *std::max_element(entries, entries + OrderCount);
}

// Translates the pattern block into the store, every cell the file supplied in full; the rest of
// the store, a cell cut off by the end of the file included, becomes EmptyCell. False when the
// file ends before the block does.
bool LoadPatterns(SongModel& model, ByteView mod, std::size_t bytes, ModToKvlLosses* losses) {
    const ByteView block =
        mod.subspan(PatternsOffset, std::min(bytes, mod.size() - PatternsOffset));
    const std::size_t whole_cells = block.size() / CellBytes;
    if (losses != nullptr) {
        TallyModCellLosses(*losses, block.first(whole_cells * CellBytes));
    }
    TranslateCells(model.Patterns, block.data(), whole_cells);
    ClearPatternsFrom(model, whole_cells * CellBytes);
    return block.size() == bytes;
}

LoadResult Load(SongModel& model, ByteView mod, std::uint16_t channels, ModToKvlLosses* losses) {
    VELDRAN_EXPECTS(mod.size() >= HeaderSize && IsValidChannelCount(channels));
    LoadResult result;
    model.ChannelCount = channels;
    const auto header = mod.first<HeaderSize>();
    model.Title = FixedFieldToText(header.subspan(TitleOffset, TitleSize));
    for (std::size_t i = 0; i < SampleCount; ++i) {
        LoadSlot(model.Slots[i], ReadModSampleHeader(header, i));
    }
    // A MOD module has 31 slots; the KVL slots above them stay empty.
    for (SampleSlot& slot : std::span(model.Slots).subspan(SampleCount)) {
        ResetSlot(slot);
    }
    result.PatternsUsed = std::size_t{LoadOrders(model.Orders, header)} + 1;
    result.PatternsFit = PatternCapacity(channels);
    if (result.PatternsUsed > result.PatternsFit) {
        result.Status = LoadStatus::TooManyPatterns;
        return result;
    }
    if (losses != nullptr) {
        TallyModHeaderLosses(*losses, header);
    }

    const std::size_t pattern_bytes = result.PatternsUsed * PatternBytes(channels);
    result.Truncated = !LoadPatterns(model, mod, pattern_bytes, losses);
    // The bodies follow the patterns, in slot order; what the file does not hold is silence.
    std::uint64_t offset = PatternsOffset + pattern_bytes;
    for (SampleSlot& slot : std::span(model.Slots).first(SampleCount)) {
        const std::uint64_t present =
            offset < mod.size() ? std::min<std::uint64_t>(slot.Length, mod.size() - offset) : 0;
        slot.Body = present == 0 ? ByteView() : mod.subspan(offset, present);
        result.Truncated = result.Truncated || present < slot.Length;
        offset += slot.Length;
    }
    return result;
}

}  // namespace

SampleBytes SampleBytesOf(std::uint16_t length_words, std::uint16_t loop_start_words,
                          std::uint16_t loop_length_words) {
    const std::uint32_t loop_length = loop_length_words == NoLoopWords ? 0 : loop_length_words;
    const std::uint32_t length = length_words * WordBytes;
    return {.Length = length,
            .LoopStart = loop_start_words * WordBytes,
            .LoopEnd = std::min((loop_start_words + loop_length) * WordBytes, length)};
}

LoadResult LoadSource(SongModel& model, ByteView mod, std::uint16_t channels) {
    return Load(model, mod, channels, nullptr);
}

LoadResult LoadSourceCountingLosses(SongModel& model, ByteView mod, std::uint16_t channels,
                                    ModToKvlLosses& losses) {
    return Load(model, mod, channels, &losses);
}
