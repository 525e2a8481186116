// SPDX-License-Identifier: MIT
// The signature test at byte 1080.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "mod/source_layout.h"
#include "tests/support/test_files.h"

namespace {

// Pins which four-byte signatures select a MOD layout and where they are looked for. A table pairs
// each signature with its layout and channel count, 0 for an unrecognised one. A second test
// places signatures in zeroed buffers of 1084 bytes, just long enough to hold one at byte 1080.
struct SignatureCase {
    std::string Bytes;
    SourceLayout Expected;
    std::uint16_t Channels;
};

TEST(ClassifySignature, KnowsFourSignaturesExactlyAndCaseSensitively) {
    const std::array<SignatureCase, 12> cases = {{
        {"M.K.", SourceLayout::FourChannel, 4},
        {"FLT4", SourceLayout::FourChannel, 4},
        {"6CHN", SourceLayout::SixChannel, 6},
        {"8CHN", SourceLayout::EightChannel, 8},
        {"m.k.", SourceLayout::Unrecognised, 0},
        {"flt4", SourceLayout::Unrecognised, 0},
        {"6chn", SourceLayout::Unrecognised, 0},
        {"8chn", SourceLayout::Unrecognised, 0},
        {"M!K!", SourceLayout::Unrecognised, 0},
        {"FLT8", SourceLayout::Unrecognised, 0},
        {"4CHN", SourceLayout::Unrecognised, 0},
        {std::string(4, '\0'), SourceLayout::Unrecognised, 0},
    }};
    for (const auto& c : cases) {
        std::array<std::uint8_t, 4> bytes;
        // Four bytes are copied whatever the string's length, so a signature in the table must
        // have at least four characters. The zero one is built by count, since a literal would end
        // at its first zero.
        std::copy_n(c.Bytes.data(), bytes.size(), bytes.begin());
        EXPECT_EQ(ClassifySignature(bytes), c.Expected) << c.Bytes;
        EXPECT_EQ(ChannelsOf(ClassifySignature(bytes)), c.Channels) << c.Bytes;
    }
}

TEST(DetectLayout, ReadsTheSignatureAtItsOffsetAndNeedsAllFourBytes) {
    Bytes whole(1084, 0);
    whole[1080] = 'M', whole[1081] = '.', whole[1082] = 'K', whole[1083] = '.';
    EXPECT_EQ(DetectLayout(whole), SourceLayout::FourChannel);

    // A file cut after the first two signature bytes.
    EXPECT_EQ(DetectLayout(ByteView(whole).first(1082)), SourceLayout::Unrecognised);

    // The signature one byte too early is no signature.
    Bytes early(1084, 0);
    // Bytes 1080 to 1083 now read C, H, N and zero, so only a search around the offset could find
    // 8CHN.
    early[1079] = '8', early[1080] = 'C', early[1081] = 'H', early[1082] = 'N';
    EXPECT_EQ(DetectLayout(early), SourceLayout::Unrecognised);
}

}  // namespace
