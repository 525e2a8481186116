// SPDX-License-Identifier: MIT
#include "mod/source_layout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Every signature with its layout and that layout's channel count: the one table that the
// detection, the channel count and the writer's signature are read from.
struct KnownSignature {
    std::string_view Bytes;
    SourceLayout Layout;
    std::uint16_t Channels;
};

// The first signature of each layout is the one a writer gives it.
constexpr std::array<KnownSignature, 4> KnownSignatures{{
    {"M.K.", SourceLayout::FourChannel, 4},
    {"FLT4", SourceLayout::FourChannel, 4},
    {"6CHN", SourceLayout::SixChannel, 6},
    {"8CHN", SourceLayout::EightChannel, 8},
}};

static_assert(std::all_of(KnownSignatures.begin(), KnownSignatures.end(),
                          [](const KnownSignature& known) {
                              return known.Bytes.size() == ModLayout::SignatureSize &&
                                     IsValidChannelCount(known.Channels);
                          }));

}  // namespace

SourceLayout ClassifySignature(std::span<const std::uint8_t, ModLayout::SignatureSize> signature) {
    for (const auto& known : KnownSignatures) {
        if (std::equal(signature.begin(), signature.end(), known.Bytes.begin(),
                       [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
            return known.Layout;
        }
    }
    return SourceLayout::Unrecognised;
}

std::string_view WrittenSignature(std::uint16_t channels) {
    for (const auto& known : KnownSignatures) {
        if (known.Channels == channels) {
            return known.Bytes;
        }
    }
    return {};
}

SourceLayout DetectLayout(ByteView module) {
    if (module.size() < ModLayout::HeaderSize) {
        return SourceLayout::Unrecognised;
    }
    return ClassifySignature(
        module.subspan(ModLayout::SignatureOffset).first<ModLayout::SignatureSize>());
}

std::uint16_t ChannelsOf(SourceLayout layout) {
    for (const auto& known : KnownSignatures) {
        if (known.Layout == layout) {
            return known.Channels;
        }
    }
    return 0;
}
