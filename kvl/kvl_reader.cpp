// SPDX-License-Identifier: MIT
#include "kvl/kvl_reader.h"

#include <algorithm>

#include "song/song_model.h"
#include "util/byte_order.h"
#include "util/contract.h"
#include "util/counted_text.h"

namespace {

using namespace KvlLayout;

// ReadKvlHeader writes these three numbers out in its reason, so a change to the array must stop
// the build until that text is changed too.
static_assert(ChannelCounts == std::array<std::uint16_t, 3>{4, 6, 8},
              "the reason for a wrong channel count names the valid ones");

// A text field whose length byte is within the field's capacity.
bool ReadTextField(const std::uint8_t* field, Text& text) {
    // The length is checked before anything is copied, since it alone sets how many bytes are read
    // from the field. When it is too large, the text stays as it was.
    const std::uint8_t length = field[TextLengthInField];
    if (length > TextFieldCapacity) {
        return false;
    }
    // Bytes of the text beyond its length are not written, so whoever uses it must stop at Length,
    // as TakeKvlFields does.
    text.Length = length;
    std::copy_n(field + TextBytesInField, length, text.Bytes.begin());
    return true;
}

// The values are taken as stored. ReadKvlHeader later tests the lengths through their sum, but not
// the volume or the loop points, so code that uses a loop must not assume that it lies within the
// body.
void ReadRecordNumbers(const std::uint8_t* record, KvlSample& sample) {
    sample.Reserved = record[ReservedInRecord];
    sample.Volume = record[VolumeInRecord];
    sample.SlotWord = GetLittleWord(record + SlotWordInRecord);
    sample.Length = GetLittleLong(record + LengthInRecord);
    sample.LoopStart = GetLittleLong(record + LoopStartInRecord);
    sample.LoopEnd = GetLittleLong(record + LoopEndInRecord);
}

}  // namespace

PackedCell KvlModule::Cell(std::size_t pattern, std::size_t row, std::size_t channel) const {
    // The offset counts from the start of the patterns, not of the file, and nothing here checks
    // it against the view's size.
    return GetLittleLong(Patterns.data() + CellOffset(ChannelCount, pattern, row, channel));
}

std::size_t KvlModule::PatternBytes() const {
    // The leading :: reaches the free function of the same name, which this member would otherwise
    // hide.
    return PatternCount * ::PatternBytes(ChannelCount);
}

bool HasKvlSignature(std::span<const std::uint8_t> file) {
    // The size test comes first because std::equal would read past the end of a shorter span. An
    // empty file simply gives false.
    return file.size() >= SignatureOffset + SignatureSize &&
           std::equal(std::begin(Signature), std::end(Signature), file.begin() + SignatureOffset);
}

// The checks build on each other: the channel count must be valid before it can limit the pattern
// count, and both are needed for the expected size. After a failure the module is only partly
// filled, so callers must look at Ok() before they use it.
KvlReadResult ReadKvlHeader(std::span<const std::uint8_t> header, std::uint64_t size) {
    // Every way out returns this one result, so that it is made in the caller's place: a
    // module's fields are some 20 KB, mostly text.
    KvlReadResult result;
    if (header.size() >= SignatureSize && !HasKvlSignature(header)) {
        result.Reason = "the signature is not \"KV\"";
        return result;
    }
    // The size is that of the whole file and the span is what was actually read. Both must cover
    // the header, as the fixed offsets below are read without further tests.
    if (size < HeaderSize || header.size() < HeaderSize) {
        result.Reason = "the file has " + Plural(size, "byte", "bytes") + ", fewer than the " +
                        std::to_string(HeaderSize) + " of its header and sample table";
        return result;
    }

    KvlModule& module = result.Module;
    const std::uint8_t* bytes = header.data();
    module.FileSize = size;
    module.ChannelCount = GetLittleWord(bytes + ChannelCountOffset);
    if (!IsValidChannelCount(module.ChannelCount)) {
        result.Reason =
            "the channel count is " + std::to_string(module.ChannelCount) + ", not 4, 6 or 8";
        return result;
    }
    module.PatternCount = bytes[PatternCountOffset];
    // Never more than 64: that is what the store holds with the fewest channels.
    const std::size_t fit = PatternCapacity(module.ChannelCount);
    if (module.PatternCount < 1 || module.PatternCount > fit) {
        result.Reason = "the stored pattern count is " + std::to_string(module.PatternCount) +
                        ", not 1 to " + std::to_string(fit) + " for " +
                        std::to_string(module.ChannelCount) + " channels";
        return result;
    }
    if (!ReadTextField(bytes + TitleOffset, module.Title)) {
        result.Reason = "the title's length byte is " + std::to_string(bytes[TitleOffset]) +
                        ", above " + std::to_string(TextFieldCapacity);
        return result;
    }
    std::copy_n(bytes + OrdersOffset, OrderCount, module.Orders.begin());

    // The sum is 64 bits wide because 32-bit lengths can exceed 32 bits together: two of
    // 3,000,000,000 make 6,000,000,000, which would otherwise wrap to a smaller total that might
    // match.
    std::uint64_t expected = HeaderSize + module.PatternBytes();
    for (std::size_t i = 0; i < SampleRecordCount; ++i) {
        const std::uint8_t* record = bytes + SampleRecordsOffset + i * SampleRecordSize;
        KvlSample& sample = module.Samples[i];
        ReadRecordNumbers(record, sample);
        if (!ReadTextField(record + NameInRecord, sample.Name)) {
            result.Reason = "the name of sample " + std::to_string(i + 1) + " has length byte " +
                            std::to_string(record[NameInRecord]) + ", above " +
                            std::to_string(TextFieldCapacity);
            return result;
        }
        expected += sample.Length;
    }
    // The sizes must be equal, so bytes left over at the end are refused as well as missing ones.
    // This equality is what lets ViewKvlData cut out every body without a test of its own.
    if (expected != size) {
        result.Reason = SizeMismatchReason(size, expected);
    }
    return result;
}

std::string SizeMismatchReason(std::uint64_t size, std::uint64_t expected) {
    return "the file has " + Plural(size, "byte", "bytes") + " where its header makes " +
           std::to_string(expected);
}

std::size_t UnfixedHeaderBytes(std::span<const std::uint8_t, HeaderSize> header) {
    const auto nonzero = [&](std::size_t offset, std::size_t count) {
        const auto bytes = header.subspan(offset, count);
        return static_cast<std::size_t>(
            std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }));
    };
    // The zero fields count byte by byte and the marker counts once: a header with one nonzero
    // byte in the zero word and a wrong marker gives 2.
    return nonzero(ZeroWordOffset, ZeroWordSize) + nonzero(ZeroBytesOffset, ZeroBytesCount) +
           (header[MarkerOffset] != MarkerValue ? 1 : 0);
}

KvlReadResult ReadKvl(std::span<const std::uint8_t> file) {
    KvlReadResult result =
        ReadKvlHeader(file.first(std::min(file.size(), HeaderSize)), file.size());
    if (result.Ok()) {
        ViewKvlData(result.Module, file);
    }
    return result;
}

void ViewKvlData(KvlModule& module, std::span<const std::uint8_t> file) {
    // The header's sum was checked against FileSize, so a span of another size could make the cuts
    // below run past its end.
    VELDRAN_EXPECTS(file.size() == module.FileSize);
    std::size_t offset = PatternsOffset;
    module.Patterns = file.subspan(offset, module.PatternBytes());
    offset += module.Patterns.size();
    // Bodies follow the patterns in slot order with no gaps. Lengths of 100, 0 and 50 start at 0,
    // 100 and 100 after the patterns; the empty one moves nothing.
    for (auto& sample : module.Samples) {
        sample.Body = file.subspan(offset, sample.Length);
        offset += sample.Length;
    }
}
