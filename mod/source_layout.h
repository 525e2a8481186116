// SPDX-License-Identifier: MIT
// Source layout detection: which MOD layout, if any, the four signature bytes name, and how
// many channels it has; and the other way, the signature a MOD module is written with.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "mod/mod_layout.h"
#include "util/byte_view.h"

// The layouts the converter reads, by its own codes: no file holds them. The value 2 is never
// produced.
enum class SourceLayout : std::uint8_t {
    FourChannel = 1,
    SixChannel = 4,
    EightChannel = 3,
    Unrecognised = 255,
};

// Pure: the layout the signature bytes name. The comparison is exact and case-sensitive.
SourceLayout ClassifySignature(std::span<const std::uint8_t, ModLayout::SignatureSize> signature);

// The layout of the module whose file's bytes are `module`, by the signature at its offset; a
// file too short to hold it is Unrecognised.
SourceLayout DetectLayout(ByteView module);

// 4, 6 or 8; 0 for Unrecognised.
std::uint16_t ChannelsOf(SourceLayout layout);

// The signature a module of `channels` channels is written with, as trackers write it: "M.K."
// for 4, "6CHN" and "8CHN" for 6 and 8. Empty for any other count.
std::string_view WrittenSignature(std::uint16_t channels);
