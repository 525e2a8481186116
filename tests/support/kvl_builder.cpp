// SPDX-License-Identifier: MIT
#include "tests/support/kvl_builder.h"

#include <algorithm>

namespace {

// Builds KVL files in memory for the tests and reads back the facts by which a file is judged. The
// setters fill the builder's cells and records, and Build lays them out as header, cells and
// sample bodies without changing the builder. ReadKvlFacts goes over the same offsets to find the
// declared size and whether the file is sound, and ModCanHold judges the lengths it found. The
// writing side lets a test declare values that do not fit together, and the reading side reports
// them.
constexpr std::size_t TitleAt = 4;
constexpr std::size_t PatternCountAt = 34;
constexpr std::size_t MarkerAt = 35;
constexpr std::size_t ChannelsAt = 36;
constexpr std::size_t OrdersAt = 43;
constexpr std::size_t RecordsAt = 299;
// 30 bytes of text, two single bytes, a two-byte word and three four-byte numbers.
constexpr std::size_t RecordSize = 46;
// One length byte and up to 29 characters.
constexpr std::size_t TextField = 30;
// All bits set, so each field unpacks to its largest value, such as 127 for the seven-bit ones.
constexpr std::uint32_t EmptyCell = 0xFFFFFFFF;
constexpr std::uint8_t Silence = 0x80;

// Lowest byte first: 0x0102 in two bytes is stored as 02 01. The buffer must already reach past
// the last byte written.
void PutLittle(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value,
               std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void PutText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text) {
    // The length byte takes the text's full size though at most 29 characters are copied, so a
    // name of 40 characters declares 40 and ReadKvlFacts finds the file unsound.
    out[at] = static_cast<std::uint8_t>(text.size());
    std::copy_n(text.begin(), std::min(text.size(), TextField - 1), out.begin() + at + 1);
}

}  // namespace

std::uint32_t PackKvlCell(const KvlCell& cell) {
    using namespace KvlCellBits;
    // Each value is masked before its shift, so one that is too large loses its high bits and
    // cannot spill into a neighbour: volume 200 is stored as 72.
    return (cell.Note & NoteMask) << NoteShift | (cell.Instrument & SevenBits) << InstrumentShift |
           (cell.Volume & SevenBits) << VolumeShift | (cell.Code & CodeMask) << CodeShift |
           (cell.Parameter & ParameterMask) << ParameterShift;
}

KvlCell UnpackKvlCell(std::uint32_t cell) {
    using namespace KvlCellBits;
    return {
        .Note = static_cast<std::uint8_t>(cell >> NoteShift & NoteMask),
        .Instrument = static_cast<std::uint8_t>(cell >> InstrumentShift & SevenBits),
        .Volume = static_cast<std::uint8_t>(cell >> VolumeShift & SevenBits),
        .Code = static_cast<std::uint8_t>(cell >> CodeShift & CodeMask),
        .Parameter = static_cast<std::uint8_t>(cell >> ParameterShift & ParameterMask),
    };
}

KvlBuilder::KvlBuilder(std::size_t channels) : Channels(channels) {
    Orders[1] = 255;
    SetPatternCount(1);
}

void KvlBuilder::SetPatternCount(std::size_t count) {
    // Growing adds empty cells and keeps those already set; shrinking drops the last patterns.
    Cells.resize(count * Rows * Channels, EmptyCell);
}

void KvlBuilder::SetCell(std::size_t pattern, std::size_t row, std::size_t channel,
                         const KvlCell& cell) {
    // Setting a cell in pattern 3 when one pattern is stored makes four, with patterns 1 and 2
    // left empty.
    if (StoredPatterns() <= pattern) {
        SetPatternCount(pattern + 1);
    }
    // Row and channel must be within the pattern, or the index falls on another cell.
    Cells[(pattern * Rows + row) * Channels + channel] = PackKvlCell(cell);
}

KvlRecord& KvlBuilder::SetSample(std::size_t index, std::string name,
                                 std::vector<std::uint8_t> body) {
    KvlRecord& record = Records.at(index);
    record.Name = std::move(name);
    // The length is taken before the body is moved away. A caller can change it through the
    // returned reference, and Build then cuts or pads the body to fit.
    record.Length = static_cast<std::uint32_t>(body.size());
    record.Body = std::move(body);
    return record;
}

std::vector<std::uint8_t> KvlBuilder::Build() const {
    std::vector<std::uint8_t> out(HeaderBytes, 0);
    out[0] = 'K', out[1] = 'V';
    PutText(out, TitleAt, Title);
    // A PatternCountByte other than 0 replaces the real count, so the header can disagree with the
    // cells that follow.
    out[PatternCountAt] =
        static_cast<std::uint8_t>(PatternCountByte != 0 ? PatternCountByte : StoredPatterns());
    out[MarkerAt] = 255;
    PutLittle(out, ChannelsAt, static_cast<std::uint32_t>(Channels), 2);
    std::copy(Orders.begin(), Orders.end(), out.begin() + OrdersAt);
    for (std::size_t slot = 0; slot < Records.size(); ++slot) {
        const KvlRecord& record = Records[slot];
        const std::size_t at = RecordsAt + slot * RecordSize;
        PutText(out, at, record.Name);
        out[at + 30] = record.Reserved;
        out[at + 31] = record.Volume;
        PutLittle(out, at + 32, record.SlotWord, 2);
        PutLittle(out, at + 34, record.Length, 4);
        PutLittle(out, at + 38, record.LoopStart, 4);
        PutLittle(out, at + 42, record.LoopEnd, 4);
    }
    for (const std::uint32_t cell : Cells) {
        for (std::size_t i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(cell >> (8 * i)));
        }
    }
    for (const KvlRecord& record : Records) {
        // Never more than Length, so the padding below cannot underflow: length 10 with a body of
        // 4 gives 4 bytes and 6 of silence, length 3 gives the first 3 alone.
        const std::size_t given = std::min<std::size_t>(record.Length, record.Body.size());
        out.insert(out.end(), record.Body.begin(), record.Body.begin() + given);
        out.insert(out.end(), record.Length - given, Silence);
    }
    return out;
}

KvlFacts ReadKvlFacts(std::span<const std::uint8_t> bytes) {
    KvlFacts facts;
    // The reads at fixed offsets below rely on a whole header being there.
    if (bytes.size() < KvlBuilder::HeaderBytes) {
        return facts;
    }
    const auto little = [&](std::size_t at, std::size_t count) {
        std::uint32_t value = 0;
        // Runs from the highest byte down, and the test before the decrement ends the loop at 0
        // although the index is unsigned.
        for (std::size_t i = count; i-- > 0;) {
            value = value << 8 | bytes[at + i];
        }
        return value;
    };
    facts.Channels = little(ChannelsAt, 2);
    facts.StoredPatterns = bytes[PatternCountAt];
    // A pattern takes 256 bytes a channel, 64 rows of four-byte cells, so one pattern of 4
    // channels adds 1024.
    facts.DeclaredSize = KvlBuilder::HeaderBytes + facts.StoredPatterns * facts.Channels * 256;
    bool texts = bytes[TitleAt] < TextField;
    for (std::size_t slot = 0; slot < facts.Lengths.size(); ++slot) {
        const std::size_t at = RecordsAt + slot * RecordSize;
        texts = texts && bytes[at] < TextField;
        facts.Lengths[slot] = little(at + 34, 4);
        facts.DeclaredSize += facts.Lengths[slot];
    }
    const bool channels = facts.Channels == 4 || facts.Channels == 6 || facts.Channels == 8;
    // The limit on pattern data allows 64 patterns of 4 channels, 42 of 6 or 32 of 8.
    const bool stored = channels && facts.StoredPatterns >= 1 &&
                        facts.StoredPatterns * facts.Channels * 256 <= 65536;
    // The size must match exactly, so a file with one byte missing or one too many is not sound.
    facts.Sound =
        bytes[0] == 'K' && bytes[1] == 'V' && stored && texts && facts.DeclaredSize == bytes.size();
    return facts;
}

bool ModCanHold(const KvlFacts& facts) {
    constexpr std::size_t ModSlots = 31;
    constexpr std::uint32_t LongestSample = 131070;
    for (std::size_t slot = 0; slot < facts.Lengths.size(); ++slot) {
        const std::uint32_t length = facts.Lengths[slot];
        // Slots from index 31 on may exist but must be empty. Sound is not looked at here, so a
        // caller that needs it must test it as well.
        if ((slot >= ModSlots && length != 0) || length > LongestSample) {
            return false;
        }
    }
    return true;
}
