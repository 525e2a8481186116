// SPDX-License-Identifier: MIT
#include "tests/support/mod_builder.h"

#include <algorithm>
#include <stdexcept>

namespace {

using namespace ModFile;
// The header's parts join without gaps: the title to 19, 31 sample headers from 20 to 949, two
// single bytes, the orders from 952 to 1079, then the signature.
constexpr std::size_t SampleHeaderStart = SampleHeadersAt;
constexpr std::size_t SampleHeaderCount = SampleCount;
constexpr std::size_t OrderEntries = OrderCount;

void PutBigWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

// Writes no terminator and no padding: a short text relies on the zeros that Build has already put
// in `out`.
void PutText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text,
             std::size_t size) {
    std::copy_n(text.begin(), std::min(text.size(), size), out.begin() + at);
}

std::uint16_t GetBigWord(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The constructor calls this in its initializer list, so a builder for any other channel count is
// never made.
std::string SignatureFor(std::size_t channels) {
    switch (channels) {
        case 4:
            return "M.K.";
        case 6:
            return "6CHN";
        case 8:
            return "8CHN";
        default:
            throw std::invalid_argument("channel count must be 4, 6 or 8");
    }
}

}  // namespace

// The instrument is split, its high half above the period's top 4 bits and its low half above the
// effect. Instrument 31, period 428 (0x1AC), effect 0xC and parameter 0x40 give 11 AC FC 40. Bits
// of a period above 12 or of an effect above 4 are dropped.
std::array<std::uint8_t, 4> EncodeModCell(const ModCell& cell) {
    return {
        static_cast<std::uint8_t>((cell.Instrument & 0xF0) | (cell.Period >> 8 & 0x0F)),
        static_cast<std::uint8_t>(cell.Period & 0xFF),
        static_cast<std::uint8_t>((cell.Instrument & 0x0F) << 4 | (cell.Effect & 0x0F)),
        cell.Parameter,
    };
}

// The caller must have four readable bytes at `bytes`.
ModCell DecodeModCell(const std::uint8_t* bytes) {
    return {
        .Period = static_cast<std::uint16_t>((bytes[0] & 0x0F) << 8 | bytes[1]),
        .Instrument = static_cast<std::uint8_t>((bytes[0] & 0xF0) | bytes[2] >> 4),
        .Effect = static_cast<std::uint8_t>(bytes[2] & 0x0F),
        .Parameter = bytes[3],
    };
}

ModBuilder::ModBuilder(std::size_t channels)
    : Signature(SignatureFor(channels)), Channels(channels) {
    SetPatternCount(1);
}

// The pattern size follows from Channels, so changing Channels once cells are set would move them
// all.
void ModBuilder::SetPatternCount(std::size_t count) {
    Patterns.resize(count * PatternBytes());
}

void ModBuilder::SetCell(std::size_t pattern, std::size_t row, std::size_t channel,
                         const ModCell& cell) {
    // Only grows: setting a cell in an early pattern must not cut off the later ones.
    if (Patterns.size() < (pattern + 1) * PatternBytes()) {
        SetPatternCount(pattern + 1);
    }
    const auto bytes = EncodeModCell(cell);
    // With 4 channels, pattern 1, row 2, channel 3 lands at 1024 + (2 * 4 + 3) * 4 = 1068. The row
    // must be below 64 and the channel below Channels, or the cell falls in another place.
    std::copy(bytes.begin(), bytes.end(),
              Patterns.begin() + pattern * PatternBytes() + (row * Channels + channel) * 4);
}

void ModBuilder::SetOrders(const std::vector<std::uint8_t>& orders) {
    SongLength = static_cast<std::uint8_t>(orders.size());
    // Entries past the given ones keep their old values, and they still count towards the patterns
    // that ReadModFacts finds named.
    std::copy_n(orders.begin(), std::min(orders.size(), Orders.size()), Orders.begin());
}

ModSample& ModBuilder::SetSample(std::size_t index, std::string name,
                                 std::vector<std::uint8_t> body) {
    ModSample& sample = Samples.at(index);
    sample.Name = std::move(name);
    // Taken before the body is moved away. An odd last byte is not counted: 5 bytes make 2 words,
    // and Build then writes 4.
    sample.LengthWords = static_cast<std::uint16_t>(body.size() / 2);
    sample.Body = std::move(body);
    return sample;
}

// Fields go out unchecked, so that tests can store values out of range, such as a song length of
// 200.
std::vector<std::uint8_t> ModBuilder::Build() const {
    std::vector<std::uint8_t> out(HeaderBytes, 0);
    PutText(out, 0, Title, TitleSize);
    for (std::size_t i = 0; i < Samples.size(); ++i) {
        const ModSample& sample = Samples[i];
        const std::size_t at = SampleHeaderStart + i * SampleHeaderSize;
        PutText(out, at, sample.Name, NameSize);
        PutBigWord(out, at + LengthInHeader, sample.LengthWords);
        out[at + 24] = sample.Finetune;
        out[at + 25] = sample.Volume;
        PutBigWord(out, at + 26, sample.LoopStartWords);
        PutBigWord(out, at + 28, sample.LoopLengthWords);
    }
    out[SongLengthAt] = SongLength;
    out[RestartAt] = RestartByte;
    std::copy(Orders.begin(), Orders.end(), out.begin() + OrdersAt);
    PutText(out, SignatureAt, Signature, 4);
    out.insert(out.end(), Patterns.begin(), Patterns.end());
    for (const ModSample& sample : Samples) {
        const std::size_t length = std::size_t{sample.LengthWords} * 2;
        // LengthWords rules, not the body: 4 words over a 5-byte body write those 5 bytes and 3
        // zeros, which keeps later bodies at the offsets the headers promise.
        const std::size_t given = std::min(length, sample.Body.size());
        out.insert(out.end(), sample.Body.begin(), sample.Body.begin() + given);
        out.insert(out.end(), length - given, 0);
    }
    return out;
}

ModCell ModBuilder::Cell(std::size_t pattern, std::size_t row, std::size_t channel) const {
    return DecodeModCell(&Patterns.at(pattern * PatternBytes() + (row * Channels + channel) * 4));
}

std::optional<ModBuilder> ParseModule(std::span<const std::uint8_t> bytes) {
    const ModFacts facts = ReadModFacts(bytes);
    // No channels means a short header or an unknown signature; past this check every header
    // offset below lies inside `bytes`.
    if (facts.Channels == 0) {
        return std::nullopt;
    }
    ModBuilder module(facts.Channels);
    const auto text = [&](std::size_t at, std::size_t size) {
        return std::string(bytes.begin() + at, bytes.begin() + at + size);
    };
    module.Title = text(0, TitleSize);
    // Replaces the constructor's choice, so that "FLT4" does not turn into "M.K." when built
    // again.
    module.Signature = text(SignatureAt, 4);
    module.SongLength = bytes[SongLengthAt];
    module.RestartByte = bytes[RestartAt];
    std::copy_n(bytes.begin() + OrdersAt, OrderEntries, module.Orders.begin());
    std::size_t at = ModBuilder::HeaderBytes;
    const auto take = [&](std::size_t size) {
        const std::size_t from = std::min(at, bytes.size());
        const std::size_t to = std::min(at + size, bytes.size());
        // Moves on by the full size even past the end of the file, so once one body is cut short,
        // those after it come back empty. Patterns and bodies must therefore be taken in file
        // order.
        at += size;
        return std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + to);
    };
    module.Patterns = take(facts.PatternsNamed * module.PatternBytes());
    for (std::size_t i = 0; i < SampleHeaderCount; ++i) {
        const std::size_t header = SampleHeaderStart + i * SampleHeaderSize;
        ModSample& sample = module.Samples[i];
        sample.Name = text(header, NameSize);
        sample.LengthWords = GetBigWord(bytes, header + LengthInHeader);
        sample.Finetune = bytes[header + 24];
        sample.Volume = bytes[header + 25];
        sample.LoopStartWords = GetBigWord(bytes, header + 26);
        sample.LoopLengthWords = GetBigWord(bytes, header + 28);
        sample.Body = take(std::size_t{sample.LengthWords} * 2);
    }
    return module;
}

std::size_t ModFacts::DeclaredSize() const {
    return Channels == 0 ? 0
                         : ModBuilder::HeaderBytes +
                               PatternsNamed * ModBuilder::Rows * Channels * 4 + BodyBytes;
}

ModFacts ReadModFacts(std::span<const std::uint8_t> bytes) {
    ModFacts facts;
    if (bytes.size() < ModBuilder::HeaderBytes) {
        return facts;
    }
    const std::string signature(bytes.begin() + SignatureAt, bytes.begin() + SignatureAt + 4);
    for (const std::size_t channels : {4, 6, 8}) {
        // "FLT4" is a second name for 4 channels, which SignatureFor never gives.
        if (signature == SignatureFor(channels) || (channels == 4 && signature == "FLT4")) {
            facts.Channels = channels;
        }
    }
    const auto orders = bytes.subspan(OrdersAt, OrderEntries);
    // Takes the highest of all 128 entries, whatever the song length: orders 0, 2 with a song
    // length of 1 still name three patterns.
    facts.PatternsNamed = std::size_t{*std::max_element(orders.begin(), orders.end())} + 1;
    for (std::size_t i = 0; i < SampleHeaderCount; ++i) {
        const std::size_t at = SampleHeaderStart + i * SampleHeaderSize + LengthInHeader;
        facts.BodyBytes += std::size_t{GetBigWord(bytes, at)} * 2;
    }
    return facts;
}
