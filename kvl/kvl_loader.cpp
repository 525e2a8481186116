#include "kvl/kvl_loader.h"

#include <algorithm>
#include <span>

namespace {

KvlLoad LoadOf(const KvlPartRead& read) {
    switch (read.Status) {
        case KvlFileStatus::Read:
            break;
        case KvlFileStatus::CannotRead:
            return {.Status = KvlLoadStatus::CannotRead, .Error = read.Error, .Reason = {}};
        case KvlFileStatus::NotSound:
            return {.Status = KvlLoadStatus::NotSound, .Error = 0, .Reason = read.Reason};
    }
    return {};
}

}  // namespace

void TakeKvlFields(SongModel& model, const KvlModule& module) {
    ReleaseBodies(model);
    model.Title = module.Title;
    model.ChannelCount = module.ChannelCount;
    model.Orders = module.Orders;
    // Field by field, and a name's bytes no further than its length: a whole slot or text is
    // mostly bytes that nothing reads, and copying them was most of a small module's run.
    for (std::size_t i = 0; i < SlotCount; ++i) {
        const KvlSample& sample = module.Samples[i];
        SampleSlot& slot = model.Slots[i];
        slot.Name.Length = sample.Name.Length;
        std::copy_n(sample.Name.Bytes.begin(), sample.Name.Length, slot.Name.Bytes.begin());
        slot.Reserved = sample.Reserved;
        slot.Volume = sample.Volume;
        slot.SlotWord = sample.SlotWord;
        slot.Length = sample.Length;
        slot.LoopStart = sample.LoopStart;
        slot.LoopEnd = sample.LoopEnd;
    }
}

KvlLoad LoadKvlData(SongModel& model, const OpenFile& file, const KvlFileHeader& header) {
    const KvlModule& module = header.Read.Module;
    std::uint64_t offset = KvlLayout::PatternsOffset;
    const std::size_t pattern_bytes = module.PatternBytes();
    KvlPartRead read = ReadKvlPart(file, header, offset, std::span(model.Patterns, pattern_bytes));
    ClearPatternsFrom(model, pattern_bytes);
    offset += pattern_bytes;
    for (SampleSlot& slot : model.Slots) {
        if (read.Status != KvlFileStatus::Read) {
            break;
        }
        if (slot.Length == 0) {
            continue;
        }
        slot.Body = AllocBlock(slot.Length);
        if (slot.Body == nullptr) {
            return {.Status = KvlLoadStatus::OutOfMemory, .Error = 0, .Reason = {}};
        }
        read = ReadKvlPart(file, header, offset, std::span(slot.Body, slot.Length));
        offset += slot.Length;
    }
    return LoadOf(read);
}
