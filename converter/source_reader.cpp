#include "converter/source_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "converter/cell_translation.h"
#include "converter/mod_layout.h"
#include "util/text_field.h"

namespace {

using namespace ModLayout;

constexpr std::uint8_t SignFlip = 0x80;
constexpr std::uint8_t SilenceUnsigned = 0x80;
constexpr std::uint16_t NoLoopLength = 1;  // a loop length of one word means "no loop"
constexpr std::uint8_t EndMarker = 255;
// Lengths and loop points are kept in 32 bits: a length word of 0xFFFF is 131,070 bytes, and
// loop start plus loop length can pass 65,535 words.
constexpr std::uint32_t WordBytes = BytesPerWord;

using Header = std::array<std::uint8_t, HeaderSize>;

void LoadSlot(SampleSlot& slot, const std::uint8_t* header) {
    slot.Name = FixedFieldToText(std::span(header + NameInHeader, NameSize));
    slot.Length = std::uint32_t{SwapWord(header + LengthInHeader)} * WordBytes;
    slot.Volume = header[VolumeInHeader];  // kept as it is, even above 64
    const std::uint32_t loop_start = SwapWord(header + LoopStartInHeader);
    std::uint32_t loop_length = SwapWord(header + LoopLengthInHeader);
    if (loop_length == NoLoopLength) {
        loop_length = 0;
    }
    slot.LoopStart = loop_start * WordBytes;
    slot.LoopEnd = std::min((loop_start + loop_length) * WordBytes, slot.Length);
}

// Copies the order entries and sets the end marker; returns the highest entry. Every one of
// the 128 entries counts, also those after the song length.
std::uint8_t LoadOrders(OrderList& orders, const Header& header) {
    const std::uint8_t* entries = header.data() + OrdersOffset;
    std::copy_n(entries, OrderCount, orders.begin());
    orders[header[SongLengthOffset]] = EndMarker;
    return *std::max_element(entries, entries + OrderCount);
}

// Reads the pattern block into the store and translates every cell the file supplied in full;
// the others keep the EmptyCell that the store was cleared to. True when all of it was there.
bool LoadPatterns(SongModel& model, const OpenFile& source, std::size_t bytes, LossTally* losses) {
    const ReadResult read = ReadAt(source, PatternsOffset, std::span(model.Patterns, bytes));
    const std::size_t whole_cells = read.Got / CellSize;
    if (losses != nullptr) {
        TallyCells(*losses, std::span(model.Patterns, whole_cells * CellSize));
    }
    TranslateCells(model.Patterns, whole_cells);
    // A cell cut off by the end of the file was partly overwritten by the read.
    std::memset(model.Patterns + whole_cells * CellSize, EmptyCellByte, read.Got % CellSize);
    return read.Complete();
}

// Obtains and reads one body; bytes the file does not supply become silence. Returns false
// when the block could not be obtained.
bool LoadBody(SampleSlot& slot, const OpenFile& source, std::uint64_t offset, bool& truncated) {
    if (slot.Length == 0) {
        return true;
    }
    slot.Body = AllocBlock(slot.Length);
    if (slot.Body == nullptr) {
        return false;
    }
    const ReadResult read = ReadAt(source, offset, std::span(slot.Body, slot.Length));
    FlipSign(slot.Body, read.Got);
    std::memset(slot.Body + read.Got, SilenceUnsigned, read.Wanted - read.Got);
    truncated = truncated || !read.Complete();
    return true;
}

}  // namespace

// The bodies are most of a large module, so this loop is most of its conversion. It goes in
// whole chunks of a fixed size, which compilers vectorise already at -O2 and, at -O3, unroll
// too; the bytes after the last whole chunk go one at a time. Built by GCC for x86-64 and the
// GNU C library, it comes in two builds, for AVX2 and for any x86-64, and the program picks one
// at start: AVX2 flips twice the bytes per instruction. Not so with clang, whose version 14
// calls such a function from other files through its resolver as if that were the function.
constexpr std::size_t FlipChunk = 128;  // four AVX2 registers, eight SSE2 ones

#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void FlipSign(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    for (; count - done >= FlipChunk; done += FlipChunk) {
        for (std::size_t k = 0; k < FlipChunk; ++k) {
            bytes[done + k] ^= SignFlip;
        }
    }
    for (; done < count; ++done) {
        bytes[done] ^= SignFlip;
    }
}

LoadResult LoadSource(SongModel& model, OpenFile& source, std::uint16_t channels,
                      LossTally* losses) {
    LoadResult result;
    ReleaseBodies(model);
    model.ChannelCount = channels;

    Header header{};
    result.Truncated = !ReadAt(source, 0, header).Complete();

    model.Title = FixedFieldToText(std::span(header.data() + TitleOffset, TitleSize));
    for (std::size_t i = 0; i < SampleCount; ++i) {
        LoadSlot(model.Slots[i], header.data() + SampleHeadersOffset + i * SampleHeaderSize);
    }
    result.PatternsUsed = std::size_t{LoadOrders(model.Orders, header)} + 1;
    result.PatternsFit = PatternCapacity(channels);
    if (result.PatternsUsed > result.PatternsFit) {
        result.Status = LoadStatus::TooManyPatterns;
        source.Close();
        return result;
    }
    if (losses != nullptr) {
        TallySampleHeaders(*losses, header);
    }

    const std::size_t pattern_bytes = result.PatternsUsed * PatternSize(channels);
    result.Truncated = !LoadPatterns(model, source, pattern_bytes, losses) || result.Truncated;

    std::uint64_t offset = PatternsOffset + pattern_bytes;
    for (std::size_t i = 0; i < SampleCount; ++i) {
        if (!LoadBody(model.Slots[i], source, offset, result.Truncated)) {
            result.Status = LoadStatus::OutOfMemory;
            break;
        }
        offset += model.Slots[i].Length;
    }
    source.Close();
    return result;
}
