// SPDX-License-Identifier: MIT
#include "mod/mod_image.h"

#include <algorithm>

#include "util/byte_order.h"

namespace {

using namespace ModLayout;

// Converts between the raw fields of a MOD header and its bytes, and lists a whole module as
// pieces in file order. GatherModImage has PutModHeader fill the image's own header, then adds
// that header, the patterns and the bodies. Field values pass through unchecked in both
// directions, so callers settle texts and signature beforehand with PutModText and SignatureField.
constexpr std::uint8_t Space = ' ';
// Signed sample bytes: silence is 0.
constexpr std::uint8_t SignedSilence[1] = {0};

void PutSampleHeader(std::uint8_t* header, const ModSampleFields& sample) {
    std::copy(sample.Name.begin(), sample.Name.end(), header + NameInHeader);
    PutBigWord(header + LengthInHeader, sample.LengthWords);
    header[FinetuneInHeader] = sample.Finetune;
    header[VolumeInHeader] = sample.Volume;
    PutBigWord(header + LoopStartInHeader, sample.LoopStartWords);
    PutBigWord(header + LoopLengthInHeader, sample.LoopLengthWords);
}

}  // namespace

// `i` must be below 31: header 30 starts at 20 + 30 x 30 = 920 and ends where the song length
// begins. A loop length of 0 stays 0 and is not turned into NoLoopWords.
ModSampleFields ReadModSampleHeader(std::span<const std::uint8_t, HeaderSize> header,
                                    std::size_t i) {
    const std::uint8_t* bytes = header.data() + SampleHeaderOffset(i);
    ModSampleFields sample;
    std::copy_n(bytes + NameInHeader, NameSize, sample.Name.begin());
    sample.LengthWords = SwapWord(bytes + LengthInHeader);
    sample.Finetune = bytes[FinetuneInHeader];
    sample.Volume = bytes[VolumeInHeader];
    sample.LoopStartWords = SwapWord(bytes + LoopStartInHeader);
    sample.LoopLengthWords = SwapWord(bytes + LoopLengthInHeader);
    return sample;
}

void PutModText(std::span<std::uint8_t> field, std::string_view text) {
    // A text that fills the field gets no NUL after it: 25 bytes into a 22-byte name keep the
    // first 22. Trimming follows this cut, so a space that ends up last is cleared too.
    const std::size_t kept = std::min(field.size(), text.size());
    std::copy_n(text.begin(), kept, field.begin());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(kept), field.end(), std::uint8_t{0});
    // Spaces and NUL bytes at the end of a text are its padding, which a MOD field writes as NUL
    // bytes: a text that ends "ab \0 " goes in as "ab", as a MOD reader gives it back.
    for (std::size_t end = kept; end > 0 && (field[end - 1] == Space || field[end - 1] == 0);
         --end) {
        field[end - 1] = 0;
    }
}

std::array<std::uint8_t, SignatureSize> SignatureField(std::string_view signature) {
    std::array<std::uint8_t, SignatureSize> field{};
    // A shorter signature leaves NUL bytes behind it, a longer one is cut at four.
    for (std::size_t i = 0; i < field.size() && i < signature.size(); ++i) {
        field[i] = static_cast<std::uint8_t>(signature[i]);
    }
    return field;
}

void PutModHeader(const ModHeaderFields& fields, std::span<std::uint8_t, HeaderSize> header) {
    std::fill(header.begin(), header.end(), std::uint8_t{0});
    std::copy(fields.Title.begin(), fields.Title.end(), header.begin() + TitleOffset);
    for (std::size_t i = 0; i < SampleCount; ++i) {
        PutSampleHeader(header.data() + SampleHeaderOffset(i), fields.Samples[i]);
    }
    header[SongLengthOffset] = fields.SongLength;
    header[RestartByteOffset] = fields.RestartByte;
    std::copy(fields.Orders.begin(), fields.Orders.end(), header.begin() + OrdersOffset);
    std::copy(fields.Signature.begin(), fields.Signature.end(), header.begin() + SignatureOffset);
}

void GatherModImage(const ModHeaderFields& fields, ByteView patterns,
                    std::span<const ByteView, SampleCount> bodies, BodySign sign, ModImage& image) {
    PutModHeader(fields, image.Header);
    // An image filled before would otherwise keep its old pieces ahead of the new ones.
    image.File.Clear();
    image.File.Add(image.Header);
    image.File.Add(patterns);
    for (const ByteView body : bodies) {
        if (!body.empty() && sign == BodySign::Unsigned) {
            image.File.AddFlipped(body);
        } else if (!body.empty()) {
            image.File.Add(body);
        }
        // The length field counts words: a 5-byte body takes 3 words, and without the sixth byte
        // the next body would start one byte early. The byte is added unflipped for either sign,
        // since it is already signed.
        if (body.size() % BytesPerWord != 0) {
            image.File.Add(SignedSilence);
        }
    }
}
