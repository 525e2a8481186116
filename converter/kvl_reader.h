// The KVL reader: takes a whole KVL file and gives back its fields, or the reason the bytes are
// not a sound KVL module. It copies nothing large: patterns and bodies are views into the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "converter/kvl_layout.h"
#include "converter/song_model.h"
#include "util/text_field.h"

struct KvlSample {
    Text Name;
    std::uint8_t Reserved = 0;
    std::uint8_t Volume = 0;
    std::uint16_t SlotWord = 0;
    std::uint32_t Length = 0;
    std::uint32_t LoopStart = 0;
    std::uint32_t LoopEnd = 0;
    std::span<const std::uint8_t> Body;  // Length unsigned 8-bit bytes
};

struct KvlModule {
    Text Title;
    std::uint8_t PatternCount = 0;  // stored patterns
    std::uint16_t ChannelCount = 0;
    std::array<std::uint8_t, KvlLayout::OrderCount> Orders{};
    std::array<KvlSample, KvlLayout::SampleRecordCount> Samples{};
    std::span<const std::uint8_t> Patterns;  // PatternCount patterns of packed cells
    std::size_t FileSize = 0;

    PackedCell Cell(std::size_t pattern, std::size_t row, std::size_t channel) const;
};

enum class KvlProblem : std::uint8_t {
    None,
    BadSignature,
    TooShort,
    BadChannelCount,
    BadPatternCount,
    BadTextLength,
    BadSize,
};

struct KvlReadResult {
    KvlProblem Problem = KvlProblem::None;
    std::string Reason;  // one line, empty when the module is sound
    KvlModule Module;

    bool Ok() const { return Problem == KvlProblem::None; }
};

// The module's fields hold views into `file`, which must outlive them.
KvlReadResult ReadKvl(std::span<const std::uint8_t> file);
