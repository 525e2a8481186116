// SPDX-License-Identifier: MIT
#include "kvl/kvl_writer.h"

#include <algorithm>
#include <cstring>

#include "util/byte_order.h"

namespace {

using namespace KvlLayout;

// The whole field is cleared first, so the bytes after the text are 0 rather than leftovers. The
// length is held to the field's capacity, so that ReadTextField accepts what is written here.
void PutTextField(std::uint8_t* field, const Text& text) {
    const std::size_t length = std::min<std::size_t>(text.Length, TextFieldCapacity);
    std::memset(field, 0, TextFieldSize);
    field[TextLengthInField] = static_cast<std::uint8_t>(length);
    std::memcpy(field + TextBytesInField, text.Bytes.data(), length);
}

void PutSampleRecord(std::uint8_t* record, const SampleSlot& slot) {
    PutTextField(record + NameInRecord, slot.Name);
    record[ReservedInRecord] = slot.Reserved;
    record[VolumeInRecord] = slot.Volume;
    PutLittleWord(record + SlotWordInRecord, slot.SlotWord);
    // This is the length the slot claims, not the size of its body; BuildKvlImage fills the
    // difference with silence, so that the file's size still matches its header.
    PutLittleLong(record + LengthInRecord, slot.Length);
    PutLittleLong(record + LoopStartInRecord, slot.LoopStart);
    PutLittleLong(record + LoopEndInRecord, slot.LoopEnd);
}

void PutHeader(const SongModel& model, std::uint8_t pattern_count,
               std::array<std::uint8_t, HeaderSize>& header) {
    header.fill(0);
    std::copy(std::begin(Signature), std::end(Signature), header.begin() + SignatureOffset);
    PutTextField(header.data() + TitleOffset, model.Title);
    header[PatternCountOffset] = pattern_count;
    header[MarkerOffset] = MarkerValue;
    PutLittleWord(header.data() + ChannelCountOffset, model.ChannelCount);
    std::copy(model.Orders.begin(), model.Orders.end(), header.begin() + OrdersOffset);
    for (std::size_t i = 0; i < SampleRecordCount; ++i) {
        PutSampleRecord(header.data() + SampleRecordsOffset + i * SampleRecordSize, model.Slots[i]);
    }
}

}  // namespace

bool BuildKvlImage(const SongModel& model, KvlImage& image) {
    // Patterns count from 0, so a last used pattern of 5 means that six are stored, unused ones
    // below it included.
    image.PatternsStored = static_cast<std::uint8_t>(LastUsedPattern(model) + 1);
    PutHeader(model, image.PatternsStored, image.Header);

    // A body that a short source does not hold whole goes on as silence.
    std::uint32_t longest_gap = 0;
    for (const auto& slot : model.Slots) {
        // A body must not be longer than its slot's length, or this unsigned difference would
        // wrap. A length of 1000 with 900 bytes present gives a gap of 100.
        longest_gap =
            std::max(longest_gap, slot.Length - static_cast<std::uint32_t>(slot.Body.size()));
    }
    FreeBlock(image.Silence);
    // If no gap is found below, the destructor would otherwise free the same block a second time.
    image.Silence = nullptr;
    if (longest_gap != 0) {
        image.Silence = AllocBlock(longest_gap);
        if (image.Silence == nullptr) {
            return false;
        }
        std::memset(image.Silence, UnsignedSilence, longest_gap);
    }

    image.File.Clear();
    // Pieces go out in the order they are added, which must be the order of the file.
    image.File.Add(image.Header);
    image.File.Add(
        ByteView(model.Patterns, image.PatternsStored * PatternBytes(model.ChannelCount)));
    for (const auto& slot : model.Slots) {
        if (!slot.Body.empty()) {
            image.File.AddFlipped(slot.Body);
        }
        if (slot.Body.size() < slot.Length) {
            // Every gap uses the start of the one shared block. It already holds unsigned silence,
            // so it is added without the flip.
            image.File.Add(ByteView(image.Silence, slot.Length - slot.Body.size()));
        }
    }
    return true;
}
