// SPDX-License-Identifier: MIT
#include "song/song_model.h"

#include <algorithm>
#include <cstring>

#include "util/contract.h"

OwnedSong::OwnedSong() {
    Model.Patterns = AllocBlock(PatternStoreRequest);
    if (Model.Patterns != nullptr) {
        ResetSlots(Model);
    }
}

OwnedSong::~OwnedSong() {
    FreeBlock(Model.Patterns);
}

void ResetSlots(SongModel& model) {
    for (auto& slot : model.Slots) {
        ResetSlot(slot);
    }
}

void ResetSlot(SampleSlot& slot) {
    // The name's bytes only as far as its length: the rest of a text is never read, and copying
    // whole texts was most of a small module's load.
    slot.Name.Length = SampleNameLength;
    std::memset(slot.Name.Bytes.data(), ' ', SampleNameLength);
    slot.Reserved = 0;
    slot.Volume = DefaultVolume;
    slot.SlotWord = DefaultSlotWord;
    slot.Length = 0;
    slot.LoopStart = 0;
    slot.LoopEnd = 0;
    slot.Body = {};
}

void ClearPatterns(SongModel& model) {
    std::memset(model.Patterns, EmptyCellByte, PatternStoreSize);
    model.StoreWritten = PatternStoreSize;
}

void ClearPatternsFrom(SongModel& model, std::size_t offset) {
    VELDRAN_EXPECTS(offset <= PatternStoreSize && model.StoreWritten <= PatternStoreSize);
    if (model.StoreWritten > offset) {
        std::memset(model.Patterns + offset, EmptyCellByte, model.StoreWritten - offset);
    }
    model.StoreWritten = offset;
}

void MarkPatternsWritten(SongModel& model, std::size_t bytes) {
    VELDRAN_EXPECTS(bytes <= PatternStoreSize);
    model.StoreWritten = std::max(model.StoreWritten, bytes);
}

// The bytes are folded with AND rather than searched, so that the loop vectorises: a store of
// empty patterns is mostly what a short module leaves to scan.
bool HoldsACell(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t all = EmptyCellByte;
    for (std::size_t i = 0; i < count; ++i) {
        all &= bytes[i];
    }
    return all != EmptyCellByte;
}

std::size_t SamplesWithBodies(const SongModel& model) {
    return static_cast<std::size_t>(
        std::count_if(model.Slots.begin(), model.Slots.end(),
                      [](const SampleSlot& slot) { return slot.Length != 0; }));
}

std::uint8_t LastUsedPattern(const SongModel& model) {
    VELDRAN_EXPECTS(IsValidChannelCount(model.ChannelCount));
    const std::size_t channels = model.ChannelCount;
    const std::size_t pattern_bytes = PatternBytes(channels);
    // Above the patterns that reach into what the store has written every cell is EmptyCell, and
    // searching down from there gives the same pattern as a full upward scan that keeps the last
    // hit, and stops at the first pattern in use.
    const std::size_t reached = (model.StoreWritten + pattern_bytes - 1) / pattern_bytes;
    for (std::size_t pattern = std::min(reached, PatternCapacity(channels)); pattern-- > 0;) {
        if (HoldsACell(model.Patterns + pattern * pattern_bytes, pattern_bytes)) {
            return static_cast<std::uint8_t>(pattern);
        }
    }
    return 0;
}
