#include "mod/source_layout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct KnownSignature {
    std::string_view Bytes;
    SourceLayout Layout;
};

// The first signature of each layout is the one a writer gives it.
constexpr std::array<KnownSignature, 4> KnownSignatures{{
    {"M.K.", SourceLayout::FourChannel},
    {"FLT4", SourceLayout::FourChannel},
    {"6CHN", SourceLayout::SixChannel},
    {"8CHN", SourceLayout::EightChannel},
}};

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
        if (ChannelsOf(known.Layout) == channels) {
            return known.Bytes;
        }
    }
    return {};
}

LayoutDetection DetectLayout(const OpenFile& source) {
    std::array<std::uint8_t, ModLayout::SignatureSize> signature{};
    const ReadResult read = ReadAt(source, ModLayout::SignatureOffset, signature);
    if (!read.Complete()) {
        return {.Error = read.Error};
    }
    return {.Layout = ClassifySignature(signature)};
}

std::uint16_t ChannelsOf(SourceLayout layout) {
    switch (layout) {
        case SourceLayout::FourChannel:
            return 4;
        case SourceLayout::SixChannel:
            return 6;
        case SourceLayout::EightChannel:
            return 8;
        case SourceLayout::Unrecognised:
            break;
    }
    return 0;
}
