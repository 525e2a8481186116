// The song model: the one in-memory song of a run. A reader fills it from a module file, a
// writer turns it into the other format. It owns the pattern store and every sample body.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "song/packed_cell.h"
#include "song/pattern_geometry.h"
#include "util/block_memory.h"
#include "util/text_field.h"

inline constexpr std::size_t SlotCount = 63;
inline constexpr std::size_t OrderListSize = 256;
// The order entry that ends the song: the entry at the song length.
inline constexpr std::uint8_t OrderEndMarker = 255;
inline constexpr std::size_t PatternStoreSize = 65536;
// The request for the store; rounding to whole block units makes it exactly PatternStoreSize.
inline constexpr std::uint32_t PatternStoreRequest = 65535;

inline constexpr std::size_t SampleNameLength = 22;
inline constexpr std::uint8_t DefaultVolume = 64;
inline constexpr std::uint16_t DefaultSlotWord = 8448;  // 0x2100
// Bodies are unsigned 8-bit: silence is the middle value.
inline constexpr std::uint8_t UnsignedSilence = 0x80;

static_assert(BlockBytesFor(PatternStoreRequest) == PatternStoreSize);

struct SampleSlot {
    Text Name;
    std::uint8_t Reserved = 0;
    std::uint8_t Volume = 0;
    std::uint16_t SlotWord = 0;
    std::uint32_t Length = 0;     // bytes
    std::uint32_t LoopStart = 0;  // bytes
    std::uint32_t LoopEnd = 0;    // bytes; a loop is there when LoopEnd > LoopStart
    BlockHandle Body = nullptr;   // Length bytes, owned; null when Length is 0
};

using OrderList = std::array<std::uint8_t, OrderListSize>;
using PatternStore = BlockHandle;  // PatternStoreSize bytes of PackedCells

struct SongModel {
    Text Title;
    std::uint16_t ChannelCount = 0;
    OrderList Orders{};
    std::array<SampleSlot, SlotCount> Slots{};
    PatternStore Patterns = nullptr;
};

// A song model that gives its blocks back when it goes, so that one process can run many
// conversions: the one owner of a run's song.
struct OwnedSong {
    SongModel Model;

    OwnedSong() = default;
    OwnedSong(const OwnedSong&) = delete;
    OwnedSong& operator=(const OwnedSong&) = delete;
    ~OwnedSong();
};

// What a run does before it opens its source: obtains the store, resets the slots and clears the
// patterns. False, with nothing obtained, when the store cannot be had.
[[nodiscard]] bool PrepareSong(SongModel& model);

// Gives back every body, then sets every slot to its empty form: 22 spaces, volume 64,
// slot word 8448, all lengths 0.
void ResetSlots(SongModel& model);

// Gives back every body and nulls its handle; the other slot fields stay.
void ReleaseBodies(SongModel& model);

// Fills the whole store with EmptyCell.
void ClearPatterns(SongModel& model);

// How many whole patterns of `channels` channels the store holds: 64, 42 or 32.
constexpr std::size_t PatternCapacity(std::size_t channels) {
    return PatternStoreSize / PatternBytes(channels);
}

// The highest pattern among the first PatternCapacity(ChannelCount) that holds a cell other
// than EmptyCell; 0 when none does. ChannelCount must be 4, 6 or 8.
std::uint8_t LastUsedPattern(const SongModel& model);
