/*
 * Empties, frees and scans the storage of a SongModel. The functions share its handles: the
 * pattern store must be allocated before ClearPatterns or LastUsedPattern runs, and
 * LastUsedPattern relies on unused cells holding the fill that ClearPatterns writes.
 */
#include "converter/song_model.h"

#include <cstring>

#include "util/byte_order.h"

namespace {

// ClearPatterns fills by bytes, which yields EmptyCell only while its four bytes are equal.
static_assert(EmptyCell == 0x01010101u * EmptyCellByte);

Text SpacesOfLength(std::size_t length) {
    Text text;
    text.Length = static_cast<std::uint8_t>(length);
    std::memset(text.Bytes.data(), ' ', length);
    return text;
}

}  // namespace

void ReleaseBodies(SongModel& model) {
    for (auto& slot : model.Slots) {
        if (slot.Body != nullptr) {
            FreeBlock(slot.Body);
            // Nulling the handle makes a second call harmless.
            slot.Body = nullptr;
        }
    }
}

void ResetSlots(SongModel& model) {
    // Must come first: the assignments below null Body and would lose the blocks.
    ReleaseBodies(model);
    const Text blank_name = SpacesOfLength(SampleNameLength);
    for (auto& slot : model.Slots) {
        slot = SampleSlot{
            .Name = blank_name,
            .Reserved = 0,
            .Volume = DefaultVolume,
            .SlotWord = DefaultSlotWord,
        };
    }
}

void ClearPatterns(SongModel& model) {
    std::memset(model.Patterns, EmptyCellByte, PatternStoreSize);
}

std::uint8_t LastUsedPattern(const SongModel& model) {
    const std::size_t channels = model.ChannelCount;
    // With 6 channels this is 64 * 6 * 4 = 1536 bytes; 42 patterns fit, and the last 1024 bytes of
    // the store are not searched.
    const std::size_t pattern_bytes = RowsPerPattern * channels * CellBytes;
    // Searching down from the top gives the same pattern as a full upward scan that keeps the
    // last hit, and stops at the first pattern in use.
    for (std::size_t pattern = PatternCapacity(channels); pattern-- > 0;) {
        const std::uint8_t* cells = model.Patterns + pattern * pattern_bytes;
        for (std::size_t offset = 0; offset < pattern_bytes; offset += CellBytes) {
            if (GetLittleLong(cells + offset) != EmptyCell) {
                return static_cast<std::uint8_t>(pattern);
            }
        }
    }
    return 0;
}
