// SPDX-License-Identifier: MIT
// Builds KVL module files byte by byte, for the tests of the way back: files as veldran writes
// them and files from elsewhere holding what veldran never writes (odd lengths, samples above
// slot 31, notes without a period); and reads back what a file's bytes declare. It knows the
// layout from its own constants, not from kvl/, so that a wrong offset in the reader cannot hide
// behind the same wrong offset here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A packed cell's fields; the defaults are the empty cell's.
struct KvlCell {
    std::uint8_t Note = 63;
    std::uint8_t Instrument = 127;
    std::uint8_t Volume = 127;
    std::uint8_t Code = 15;
    std::uint8_t Parameter = 255;
};

// A packed cell's bits: note in bits 0-5, instrument 6-12, volume 13-19, effect code 20-23,
// parameter 24-31. All bits set is the empty cell.
namespace KvlCellBits {
inline constexpr unsigned NoteShift = 0, InstrumentShift = 6, VolumeShift = 13, CodeShift = 20,
                          ParameterShift = 24;
inline constexpr std::uint32_t NoteMask = 0x3F, SevenBits = 0x7F, CodeMask = 0x0F,
                               ParameterMask = 0xFF;
}  // namespace KvlCellBits
inline constexpr std::uint32_t EmptyKvlCell = 0xFFFFFFFF;

std::uint32_t PackKvlCell(const KvlCell& cell);
KvlCell UnpackKvlCell(std::uint32_t cell);

struct KvlRecord {
    std::string Name = std::string(22, ' ');  // its length is the field's length byte
    std::uint8_t Reserved = 0;
    std::uint8_t Volume = 64;
    std::uint16_t SlotWord = 8448;
    std::uint32_t Length = 0;
    std::uint32_t LoopStart = 0;
    std::uint32_t LoopEnd = 0;
    // Unsigned sample bytes; Build pads them with 0x80 or cuts them to Length.
    std::vector<std::uint8_t> Body;
};

struct KvlBuilder {
    static constexpr std::size_t HeaderBytes = 3197;
    static constexpr std::size_t Rows = 64;

    std::string Title = std::string(20, ' ');
    std::size_t Channels;
    // The stored pattern count as written; 0 writes the count of patterns the cells fill.
    std::size_t PatternCountByte = 0;
    std::array<std::uint8_t, 256> Orders{};
    std::array<KvlRecord, 63> Records{};
    // Packed cells, pattern by pattern, row by row, channel by channel.
    std::vector<std::uint32_t> Cells;

    // One stored empty pattern, and a song of one position: pattern 0, then the end marker.
    explicit KvlBuilder(std::size_t channels = 4);

    std::size_t StoredPatterns() const { return Cells.size() / (Rows * Channels); }
    void SetPatternCount(std::size_t count);
    void SetCell(std::size_t pattern, std::size_t row, std::size_t channel, const KvlCell& cell);
    // Gives slot `index` (0-based) this body, with the length taken from it.
    KvlRecord& SetSample(std::size_t index, std::string name, std::vector<std::uint8_t> body);

    std::vector<std::uint8_t> Build() const;
};

// What a KVL file's bytes declare, read with the builder's own offsets, and whether they make a
// sound module: "KV", 4, 6 or 8 channels, 1 to 64, 42 or 32 stored patterns, texts of at most 29
// bytes, and exactly the size that the header makes.
struct KvlFacts {
    bool Sound = false;
    std::size_t Channels = 0;
    std::size_t StoredPatterns = 0;
    std::array<std::uint32_t, 63> Lengths{};
    std::uint64_t DeclaredSize = 0;  // when the header is whole
};

KvlFacts ReadKvlFacts(std::span<const std::uint8_t> bytes);

// Whether a MOD module can hold the song of a sound file, by what its bytes declare: no sample in
// a slot above 31, none longer than 131,070 bytes.
bool ModCanHold(const KvlFacts& facts);
