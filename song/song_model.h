// SPDX-License-Identifier: MIT
// The song model: the in-memory song of a conversion. It is a KVL module without its header: the
// 63 slots, the 256-entry order list and the store of packed cells are the KVL module's own
// fields, so there is no neutral model to look for. A reader fills it from a module's bytes (MOD
// or KVL), a writer turns it into a file of the other format. It owns the pattern store; the
// sample bodies stay in the bytes the song was read from, each slot viewing its own, so that a
// conversion holds every body once and flips its sign on the way out (util/gathered_file.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "song/packed_cell.h"
#include "song/pattern_geometry.h"
#include "util/block_memory.h"
#include "util/byte_view.h"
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
    // The body's bytes as the source holds them (signed in a MOD module), as many of the Length
    // as the source has: a short file's missing bytes are silence. A view of the source's bytes,
    // which must outlive it; empty when Length is 0.
    ByteView Body;
};

using OrderList = std::array<std::uint8_t, OrderListSize>;
using PatternStore = BlockHandle;  // PatternStoreSize bytes of PackedCells

struct SongModel {
    Text Title;
    std::uint16_t ChannelCount = 0;  // IsValidChannelCount once loaded; 0 before
    OrderList Orders{};
    // Not cleared when made: ResetSlots and every loader set each field that is read.
    std::array<SampleSlot, SlotCount> Slots;
    PatternStore Patterns = nullptr;
    // How much of the store, from its start, may hold cells other than EmptyCell: every byte from
    // here to the store's end is EmptyCellByte. A loader clears only up to here above what it
    // fills, and the last used pattern is looked for only below it; a store whose bytes are not
    // known (a new one), or whose cells are set by hand, is written all through.
    std::size_t StoreWritten = PatternStoreSize;
};

// The one owner of a song model: made ready as a run prepares its song before it reads a source
// (the store obtained, the slots reset), and giving the store back when it goes. The store is
// not cleared here: every loader defines everything it fills and clears the store above that as
// far as it was written before, so one model serves any number of conversions and no byte of the
// store is cleared twice. A model whose cells are to be set by hand is cleared first
// (ClearPatterns).
struct OwnedSong {
    SongModel Model;

    OwnedSong();
    OwnedSong(const OwnedSong&) = delete;
    OwnedSong& operator=(const OwnedSong&) = delete;
    ~OwnedSong();

    // False when the store could not be obtained: then nothing may be loaded into the model.
    bool Ready() const { return Model.Patterns != nullptr; }
};

// Sets every slot to its empty form: 22 spaces, volume 64, slot word 8448, all lengths 0, no body.
void ResetSlots(SongModel& model);
void ResetSlot(SampleSlot& slot);

// Fills the whole store with EmptyCell; cells may then be set anywhere in it by hand.
void ClearPatterns(SongModel& model);

// What a loader does once it has filled the store's first `offset` bytes: every cell from there
// on becomes EmptyCell, which means clearing only as far as the store was written before, and the
// store is written up to `offset` from now on.
void ClearPatternsFrom(SongModel& model, std::size_t offset);

// What a writer does that has changed the store's first `bytes` bytes: the store is written at
// least up to there.
void MarkPatternsWritten(SongModel& model, std::size_t bytes);

// How many whole patterns of `channels` channels the store holds: 64, 42 or 32. `channels` must
// be a valid channel count.
constexpr std::size_t PatternCapacity(std::size_t channels) {
    return PatternStoreSize / PatternBytes(channels);
}

// Whether any of `count` bytes of a store differs from EmptyCellByte, that is whether they hold
// any cell other than EmptyCell.
bool HoldsACell(const std::uint8_t* bytes, std::size_t count);

// The highest pattern among the first PatternCapacity(ChannelCount) that holds a cell other
// than EmptyCell; 0 when none does. Only the patterns that reach into what the store has written
// are looked at: above them every cell is EmptyCell. The model must have been loaded
// (IsValidChannelCount).
std::uint8_t LastUsedPattern(const SongModel& model);

// The slots with a non-zero length: the samples a song has.
std::size_t SamplesWithBodies(const SongModel& model);
