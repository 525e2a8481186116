#include "kvl/kvl_reader.h"

#include <algorithm>

#include "song/song_model.h"
#include "util/byte_order.h"

namespace {

using namespace KvlLayout;

// Every way out of ReadKvlHeader returns its one result, so that it is made in the caller's
// place: a module's fields are some 20 KB, mostly text.
void Refuse(KvlReadResult& result, KvlProblem problem, std::string reason) {
    result.Problem = problem;
    result.Reason = std::move(reason);
}

// A text field whose length byte is within the field's capacity.
bool ReadTextField(const std::uint8_t* field, Text& text) {
    const std::uint8_t length = field[TextLengthInField];
    if (length > TextFieldCapacity) {
        return false;
    }
    text.Length = length;
    std::copy_n(field + TextBytesInField, length, text.Bytes.begin());
    return true;
}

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
    return GetLittleLong(Patterns.data() + CellOffset(ChannelCount, pattern, row, channel));
}

std::size_t KvlModule::PatternBytes() const {
    return PatternCount * ::PatternBytes(ChannelCount);
}

KvlReadResult ReadKvlHeader(std::span<const std::uint8_t> header, std::uint64_t size) {
    KvlReadResult result;
    if (header.size() >= SignatureSize &&
        !std::equal(std::begin(Signature), std::end(Signature), header.begin() + SignatureOffset)) {
        Refuse(result, KvlProblem::BadSignature, "the signature is not \"KV\"");
        return result;
    }
    if (size < HeaderSize || header.size() < HeaderSize) {
        Refuse(result, KvlProblem::TooShort,
               "the file has " + std::to_string(size) + " bytes, fewer than the " +
                   std::to_string(HeaderSize) + " of its header and sample table");
        return result;
    }

    KvlModule& module = result.Module;
    const std::uint8_t* bytes = header.data();
    module.FileSize = size;
    module.ChannelCount = GetLittleWord(bytes + ChannelCountOffset);
    if (module.ChannelCount != 4 && module.ChannelCount != 6 && module.ChannelCount != 8) {
        Refuse(result, KvlProblem::BadChannelCount,
               "the channel count is " + std::to_string(module.ChannelCount) + ", not 4, 6 or 8");
        return result;
    }
    module.PatternCount = bytes[PatternCountOffset];
    // Never more than 64: that is what the store holds with the fewest channels.
    const std::size_t fit = PatternCapacity(module.ChannelCount);
    if (module.PatternCount < 1 || module.PatternCount > fit) {
        Refuse(result, KvlProblem::BadPatternCount,
               "the stored pattern count is " + std::to_string(module.PatternCount) +
                   ", not 1 to " + std::to_string(fit) + " for " +
                   std::to_string(module.ChannelCount) + " channels");
        return result;
    }
    if (!ReadTextField(bytes + TitleOffset, module.Title)) {
        Refuse(result, KvlProblem::BadTextLength,
               "the title's length byte is " + std::to_string(bytes[TitleOffset]) + ", above " +
                   std::to_string(TextFieldCapacity));
        return result;
    }
    std::copy_n(bytes + OrdersOffset, OrderCount, module.Orders.begin());

    std::uint64_t expected = HeaderSize + module.PatternBytes();
    for (std::size_t i = 0; i < SampleRecordCount; ++i) {
        const std::uint8_t* record = bytes + SampleRecordsOffset + i * SampleRecordSize;
        KvlSample& sample = module.Samples[i];
        ReadRecordNumbers(record, sample);
        if (!ReadTextField(record + NameInRecord, sample.Name)) {
            Refuse(result, KvlProblem::BadTextLength,
                   "the name of sample " + std::to_string(i + 1) + " has length byte " +
                       std::to_string(record[NameInRecord]) + ", above " +
                       std::to_string(TextFieldCapacity));
            return result;
        }
        expected += sample.Length;
    }
    if (expected != size) {
        Refuse(result, KvlProblem::BadSize,
               "the file has " + std::to_string(size) + " bytes where its header makes " +
                   std::to_string(expected));
    }
    return result;
}

std::size_t UnfixedHeaderBytes(std::span<const std::uint8_t, HeaderSize> header) {
    const auto nonzero = [&](std::size_t offset, std::size_t count) {
        const auto bytes = header.subspan(offset, count);
        return static_cast<std::size_t>(
            std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }));
    };
    return nonzero(ZeroWordOffset, ZeroWordSize) + nonzero(ZeroBytesOffset, ZeroBytesCount) +
           (header[MarkerOffset] != MarkerValue ? 1 : 0);
}

KvlReadResult ReadKvl(std::span<const std::uint8_t> file) {
    KvlReadResult result =
        ReadKvlHeader(file.first(std::min(file.size(), HeaderSize)), file.size());
    if (!result.Ok()) {
        return result;
    }
    KvlModule& module = result.Module;
    std::size_t offset = PatternsOffset;
    module.Patterns = file.subspan(offset, module.PatternBytes());
    offset += module.Patterns.size();
    for (auto& sample : module.Samples) {
        sample.Body = file.subspan(offset, sample.Length);
        offset += sample.Length;
    }
    return result;
}
