#include "song/song_model.h"

#include <cstring>

namespace {

Text SpacesOfLength(std::size_t length) {
    Text text;
    text.Length = static_cast<std::uint8_t>(length);
    std::memset(text.Bytes.data(), ' ', length);
    return text;
}

// Whether any of the bytes differs from EmptyCellByte, that is any cell from EmptyCell. The
// bytes are folded with AND rather than searched, so that the loop vectorises: a store of
// empty patterns is mostly what a short module leaves to scan.
bool HoldsACell(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t all = EmptyCellByte;
    for (std::size_t i = 0; i < count; ++i) {
        all &= bytes[i];
    }
    return all != EmptyCellByte;
}

}  // namespace

OwnedSong::~OwnedSong() {
    ReleaseBodies(Model);
    FreeBlock(Model.Patterns);
}

bool PrepareSong(SongModel& model) {
    model.Patterns = AllocBlock(PatternStoreRequest);
    if (model.Patterns == nullptr) {
        return false;
    }
    ResetSlots(model);
    ClearPatterns(model);
    return true;
}

void ReleaseBodies(SongModel& model) {
    for (auto& slot : model.Slots) {
        if (slot.Body != nullptr) {
            FreeBlock(slot.Body);
            slot.Body = nullptr;
        }
    }
}

void ResetSlots(SongModel& model) {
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
    const std::size_t pattern_bytes = PatternBytes(channels);
    // Searching down from the top gives the same pattern as a full upward scan that keeps the
    // last hit, and stops at the first pattern in use.
    for (std::size_t pattern = PatternCapacity(channels); pattern-- > 0;) {
        if (HoldsACell(model.Patterns + pattern * pattern_bytes, pattern_bytes)) {
            return static_cast<std::uint8_t>(pattern);
        }
    }
    return 0;
}
