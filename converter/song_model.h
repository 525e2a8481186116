// The song model: the one in-memory song of a run. The source reader fills it, the target
// writer turns it into a KVL file. It owns the pattern store and every sample body.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "util/block_memory.h"
#include "util/text_field.h"

// A pattern cell in the KVL form, stored least significant byte first:
// bits 0-5 note (63 none), 6-12 instrument (127 none), 13-19 volume (127 none),
// 20-23 effect code (15 none), 24-31 effect parameter.
using PackedCell = std::uint32_t;
inline constexpr PackedCell EmptyCell = 0xFFFFFFFF;
inline constexpr std::uint8_t EmptyCellByte = 0xFF;  // every byte of EmptyCell

inline constexpr std::size_t SlotCount = 63;
inline constexpr std::size_t OrderListSize = 256;
inline constexpr std::size_t PatternStoreSize = 65536;
// The request for the store; rounding to whole block units makes it exactly PatternStoreSize.
inline constexpr std::uint32_t PatternStoreRequest = 65535;
inline constexpr std::size_t RowsPerPattern = 64;
inline constexpr std::size_t CellBytes = 4;

inline constexpr std::size_t SampleNameLength = 22;
inline constexpr std::uint8_t DefaultVolume = 64;
inline constexpr std::uint16_t DefaultSlotWord = 8448;  // 0x2100

static_assert(BlockBytesFor(PatternStoreRequest) == PatternStoreSize);

struct SampleSlot {
    Text Name;
    std::uint8_t Reserved = 0;
    std::uint8_t Volume = 0;
    std::uint16_t SlotWord = 0;
    std::uint32_t Length = 0;     // bytes
    std::uint32_t LoopStart = 0;  // bytes
    std::uint32_t LoopEnd = 0;    // bytes, never above Length once loaded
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

// Gives back every body, then sets every slot to its empty form: 22 spaces, volume 64,
// slot word 8448, all lengths 0.
void ResetSlots(SongModel& model);

// Gives back every body and nulls its handle; the other slot fields stay.
void ReleaseBodies(SongModel& model);

// Fills the whole store with EmptyCell.
void ClearPatterns(SongModel& model);

// How many whole patterns of `channels` channels the store holds: 64, 42 or 32.
constexpr std::size_t PatternCapacity(std::size_t channels) {
    return PatternStoreSize / (RowsPerPattern * channels * CellBytes);
}

// Byte offset in the store of the cell at pattern, row, channel.
constexpr std::size_t CellOffset(std::size_t channels, std::size_t pattern, std::size_t row,
                                 std::size_t channel) {
    return ((pattern * RowsPerPattern + row) * channels + channel) * CellBytes;
}

// The highest pattern among the first PatternCapacity(ChannelCount) that holds a cell other
// than EmptyCell; 0 when none does. ChannelCount must be 4, 6 or 8.
std::uint8_t LastUsedPattern(const SongModel& model);
