// SPDX-License-Identifier: MIT
// Builds MOD module files byte by byte for the tests' fixtures, and reads them back for the
// tests of the MOD writer. It knows the layout from its own constants, not from mod/, so that a
// wrong offset in the project's code cannot hide behind the same wrong offset here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The 31-sample MOD layout as the tests know it, from their own constants: offsets from the
// start of the file, "In..." from the start of one sample header; numbers big-endian.
namespace ModFile {
inline constexpr std::size_t TitleSize = 20;
inline constexpr std::size_t SampleHeadersAt = 20;
inline constexpr std::size_t SampleHeaderSize = 30;
inline constexpr std::size_t SampleCount = 31;
inline constexpr std::size_t NameSize = 22;
inline constexpr std::size_t LengthInHeader = 22;  // 2 bytes, in words
inline constexpr std::size_t FinetuneInHeader = 24;
inline constexpr std::size_t VolumeInHeader = 25;
inline constexpr std::size_t LoopStartInHeader = 26;   // 2 bytes, in words
inline constexpr std::size_t LoopLengthInHeader = 28;  // 2 bytes, in words
inline constexpr std::size_t SongLengthAt = 950;
inline constexpr std::size_t RestartAt = 951;
inline constexpr std::uint8_t NoRestart = 127;
inline constexpr std::size_t OrdersAt = 952;
inline constexpr std::size_t OrderCount = 128;
inline constexpr std::size_t SignatureAt = 1080;
inline constexpr std::size_t PatternsAt = 1084;
inline constexpr std::size_t Rows = 64;
inline constexpr std::size_t CellSize = 4;
inline constexpr std::size_t BytesPerWord = 2;
}  // namespace ModFile

struct ModSample {
    std::string Name;  // at most 22 bytes are kept; shorter names are NUL-padded
    std::uint16_t LengthWords = 0;
    std::uint8_t Finetune = 0;
    std::uint8_t Volume = 64;
    std::uint16_t LoopStartWords = 0;
    std::uint16_t LoopLengthWords = 1;  // 1 is "no loop"
    // Signed sample bytes as stored; Build pads them with 0 or cuts them to LengthWords * 2.
    std::vector<std::uint8_t> Body;
};

struct ModCell {
    std::uint16_t Period = 0;  // 12 bits
    std::uint8_t Instrument = 0;
    std::uint8_t Effect = 0;  // 4 bits
    std::uint8_t Parameter = 0;
};

// The four bytes of a source cell, and back.
std::array<std::uint8_t, 4> EncodeModCell(const ModCell& cell);
ModCell DecodeModCell(const std::uint8_t* bytes);

struct ModBuilder {
    static constexpr std::size_t HeaderBytes = ModFile::PatternsAt;
    static constexpr std::size_t Rows = ModFile::Rows;

    std::string Title;  // at most 20 bytes are kept
    std::string Signature;
    std::size_t Channels;
    std::uint8_t SongLength = 1;
    std::uint8_t RestartByte = 127;
    std::array<std::uint8_t, 128> Orders{};
    std::array<ModSample, 31> Samples{};
    // Raw source pattern bytes, written as they are after the header.
    std::vector<std::uint8_t> Patterns;

    // 4 channels get "M.K.", 6 "6CHN", 8 "8CHN"; the signature can be changed afterwards.
    explicit ModBuilder(std::size_t channels = 4);

    std::size_t PatternBytes() const { return Rows * Channels * 4; }
    // Grows or cuts the pattern data to `count` patterns; new cells are all zero.
    void SetPatternCount(std::size_t count);
    // Sets one cell, growing the pattern data to hold its pattern.
    void SetCell(std::size_t pattern, std::size_t row, std::size_t channel, const ModCell& cell);
    // Sets the song length and the first order entries.
    void SetOrders(const std::vector<std::uint8_t>& orders);
    // Gives sample `index` (0-based) this body, with the length taken from it.
    ModSample& SetSample(std::size_t index, std::string name, std::vector<std::uint8_t> body);

    // Offset of the first sample body: just after the pattern data.
    std::size_t BodiesOffset() const { return HeaderBytes + Patterns.size(); }

    std::vector<std::uint8_t> Build() const;

    // The cell at pattern, row, channel of the pattern data.
    ModCell Cell(std::size_t pattern, std::size_t row, std::size_t channel) const;
};

// A MOD file taken apart into the builder's fields: the title and names as the 20 and 22 bytes
// they are (NUL bytes included), the patterns the order list names and each body, as far as the
// file holds them. None when the file is shorter than its header or its signature is none of
// "M.K.", "FLT4", "6CHN" and "8CHN".
std::optional<ModBuilder> ParseModule(std::span<const std::uint8_t> bytes);

// What a source's bytes declare by the layout's rules, read with the builder's own offsets: the
// channels its signature names (0 when it names none or the file is too short to hold it), how
// many patterns its order list names, and the bytes its 31 sample lengths promise.
struct ModFacts {
    std::size_t Channels = 0;
    std::size_t PatternsNamed = 0;  // the highest of the 128 order entries + 1
    std::size_t BodyBytes = 0;

    // The size of the whole file the header describes; 0 when Channels is 0.
    std::size_t DeclaredSize() const;
};

ModFacts ReadModFacts(std::span<const std::uint8_t> bytes);
