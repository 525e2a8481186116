// SPDX-License-Identifier: MIT
#include "mod/mod_writer.h"

#include <algorithm>
#include <cstring>

#include "mod/cell_translation.h"
#include "mod/source_layout.h"

namespace {

using namespace ModLayout;

constexpr std::uint32_t WordBytes = BytesPerWord;
// The shortest loop a MOD reader takes for one: a loop length of one word is "no loop".
constexpr std::uint32_t ShortestLoopWords = NoLoopWords + 1;

// Word counts in 32 bits, since the model's byte counts reach 2^32 - 1; limited to what a
// header holds.
std::uint32_t WordsDown(std::uint32_t bytes) {
    // Past MaxWords the count saturates, so the callers' casts to 16 bits lose nothing.
    return std::min<std::uint32_t>(bytes / WordBytes, MaxWords);
}

std::uint32_t WordsUp(std::uint32_t bytes) {
    // The odd byte is added after the division, because bytes + 1 would wrap to 0 at 2^32 - 1. 5
    // bytes give 2 + 1 = 3 words.
    return std::min<std::uint32_t>(bytes / WordBytes + bytes % WordBytes, MaxWords);
}

}  // namespace

ModOrders OrdersFor(const OrderList& orders, std::size_t channels, std::size_t stored_patterns) {
    ModOrders result;
    const auto marker = std::find(orders.begin(), orders.end(), OrderEndMarker);
    result.EndMarked = marker != orders.end();
    const std::size_t song_length =
        result.EndMarked ? static_cast<std::size_t>(marker - orders.begin()) : OrderCount;
    result.SongLength = static_cast<std::uint8_t>(song_length);

    const std::size_t capacity = PatternCapacity(channels);
    std::size_t highest = 0;
    for (std::size_t i = 0; i < OrderCount; ++i) {
        // Entries at or above the capacity become 0 before they count towards the highest, so they
        // cannot push PatternsWritten past what the store holds.
        const std::uint8_t entry = i != song_length && orders[i] < capacity ? orders[i] : 0;
        result.Entries[i] = entry;
        highest = std::max<std::size_t>(highest, entry);
    }
    // The max keeps a count of 0 from wrapping below zero.
    const std::size_t last_stored = std::max<std::size_t>(stored_patterns, 1) - 1;
    // With 5 stored patterns and a highest entry of 2, the free entry becomes 4 and 5 patterns are
    // written. A song length of 128 or more leaves no free entry, and stored patterns above the
    // highest entry are then not written.
    if (song_length < OrderCount && highest < last_stored) {
        result.Entries[song_length] = static_cast<std::uint8_t>(last_stored);
        highest = last_stored;
    }
    result.PatternsWritten = highest + 1;
    return result;
}

ModSampleFields SampleFieldsFor(const SampleSlot& slot) {
    ModSampleFields fields;
    PutModText(fields.Name, slot.Name.View());
    fields.LengthWords = static_cast<std::uint16_t>(WordsUp(slot.Length));
    fields.Volume = slot.Volume;
    const std::uint32_t start = WordsDown(slot.LoopStart);
    fields.LoopStartWords = static_cast<std::uint16_t>(start);
    if (slot.LoopEnd > slot.LoopStart) {
        // The end is clamped to the sample's length, so a loop that starts at or past that end
        // gives end <= start and is written as no loop.
        const std::uint32_t end =
            std::min<std::uint32_t>(WordsUp(slot.LoopEnd), fields.LengthWords);
        if (end > start) {
            // Bytes 4 to 6 are words 2 to 3, a length of one word, which is raised to 2. In a
            // 6-byte sample that reaches word 4, and SampleBytesOf cuts it back to byte 6.
            fields.LoopLengthWords =
                static_cast<std::uint16_t>(std::max(end - start, ShortestLoopWords));
        }
    }
    return fields;
}

void BuildModImage(SongModel& model, std::size_t stored_patterns, ModImage& image) {
    const std::size_t channels = model.ChannelCount;
    ModHeaderFields fields;
    PutModText(fields.Title, model.Title.View());
    std::array<ByteView, SampleCount> bodies{};
    for (std::size_t i = 0; i < SampleCount; ++i) {
        const SampleSlot& slot = model.Slots[i];
        fields.Samples[i] = SampleFieldsFor(slot);
        bodies[i] = slot.Body;
    }
    const ModOrders orders = OrdersFor(model.Orders, channels, stored_patterns);
    fields.SongLength = orders.SongLength;
    fields.Orders = orders.Entries;
    fields.Signature = SignatureField(WrittenSignature(model.ChannelCount));

    // The stored patterns that an entry names are translated; those above them are empty.
    const std::size_t pattern_bytes = PatternBytes(channels);
    const std::size_t translated = std::min(stored_patterns, orders.PatternsWritten);
    TranslateCellsBack(model.Patterns, translated * RowsPerPattern * channels);
    // An empty MOD cell is all zero bytes, while the store's EmptyCell is all 0xFF, so these
    // patterns need filling too.
    std::memset(model.Patterns + translated * pattern_bytes, 0,
                (orders.PatternsWritten - translated) * pattern_bytes);
    // The zeros may lie beyond StoreWritten, above which the store is taken to hold only
    // EmptyCell. Without raising it, a later ClearPatternsFrom would leave them in place.
    MarkPatternsWritten(model, orders.PatternsWritten * pattern_bytes);

    GatherModImage(fields, ByteView(model.Patterns, orders.PatternsWritten * pattern_bytes), bodies,
                   BodySign::Unsigned, image);
    image.PatternsWritten = orders.PatternsWritten;
}
