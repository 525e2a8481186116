// SPDX-License-Identifier: MIT
// A MOD module as the pieces of one gathered write: the header built here from its raw fields,
// then the pattern bytes and the signed bodies from wherever their owner keeps them. The MOD
// writer fills the fields from a song; the generators of the demo, the benchmark's modules and
// the fuzz seeds fill them, and their raw cells, directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "mod/mod_layout.h"
#include "song/packed_cell.h"
#include "util/gathered_file.h"

// One sample header, field by field as the file holds it.
struct ModSampleFields {
    std::array<std::uint8_t, ModLayout::NameSize> Name{};
    std::uint16_t LengthWords = 0;
    std::uint8_t Finetune = 0;
    std::uint8_t Volume = MaxVolume;
    std::uint16_t LoopStartWords = 0;
    std::uint16_t LoopLengthWords = ModLayout::NoLoopWords;

    friend bool operator==(const ModSampleFields&, const ModSampleFields&) = default;
};

// The fields of sample header `i` of a MOD header: the inverse of what PutModHeader writes there.
ModSampleFields ReadModSampleHeader(std::span<const std::uint8_t, ModLayout::HeaderSize> header,
                                    std::size_t i);

// Everything before the patterns.
struct ModHeaderFields {
    std::array<std::uint8_t, ModLayout::TitleSize> Title{};
    std::array<ModSampleFields, ModLayout::SampleCount> Samples{};
    std::uint8_t SongLength = 0;
    std::uint8_t RestartByte = ModLayout::NoRestartValue;
    std::array<std::uint8_t, ModLayout::OrderCount> Orders{};
    std::array<std::uint8_t, ModLayout::SignatureSize> Signature{};
};

// A text in a fixed field, as trackers write one: its first bytes, as many as the field holds,
// then NUL bytes to the field's end; spaces and NUL bytes at the end of what is kept are NUL
// bytes too.
void PutModText(std::span<std::uint8_t> field, std::string_view text);

// The field of a signature such as "M.K.".
std::array<std::uint8_t, ModLayout::SignatureSize> SignatureField(std::string_view signature);

// The 1,084 header bytes of the fields, at their offsets, numbers big-endian.
void PutModHeader(const ModHeaderFields& fields,
                  std::span<std::uint8_t, ModLayout::HeaderSize> header);

struct ModImage {
    std::array<std::uint8_t, ModLayout::HeaderSize> Header{};
    // Header, patterns, then each body, and a byte of silence after a body of an odd length.
    GatheredFile<2 + 2 * ModLayout::SampleCount> File;
    std::size_t PatternsWritten = 0;  // set by the MOD writer

    ModImage() = default;
    // Its first piece points into itself.
    ModImage(const ModImage&) = delete;
    ModImage& operator=(const ModImage&) = delete;
};

// What the bodies given to GatherModImage are: the signed bytes a MOD module holds, or unsigned
// ones (a song's, read from a KVL module) to go out with their sign flipped.
enum class BodySign : std::uint8_t {
    Signed,
    Unsigned,
};

// Fills `image` with the file of `fields`, `patterns` (raw cells, as the file holds them) and
// `bodies` (one per sample in slot order, each as long as its length says or one byte shorter),
// which must stay as they are while the image is in use. A body of an odd number of bytes is
// followed by one byte of silence, so that it fills its words.
void GatherModImage(const ModHeaderFields& fields, ByteView patterns,
                    std::span<const ByteView, ModLayout::SampleCount> bodies, BodySign sign,
                    ModImage& image);
