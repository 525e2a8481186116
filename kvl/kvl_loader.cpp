#include "kvl/kvl_loader.h"

#include <span>

void TakeKvlFields(SongModel& model, const KvlModule& module) {
    ReleaseBodies(model);
    model.Title = module.Title;
    model.ChannelCount = module.ChannelCount;
    model.Orders = module.Orders;
    for (std::size_t i = 0; i < SlotCount; ++i) {
        const KvlSample& sample = module.Samples[i];
        model.Slots[i] = SampleSlot{
            .Name = sample.Name,
            .Reserved = sample.Reserved,
            .Volume = sample.Volume,
            .SlotWord = sample.SlotWord,
            .Length = sample.Length,
            .LoopStart = sample.LoopStart,
            .LoopEnd = sample.LoopEnd,
        };
    }
}

KvlPartRead LoadKvlData(SongModel& model, const OpenFile& file, const KvlFileHeader& header) {
    const KvlModule& module = header.Read.Module;
    std::uint64_t offset = KvlLayout::PatternsOffset;
    KvlPartRead read =
        ReadKvlPart(file, header, offset, std::span(model.Patterns, module.PatternBytes()));
    offset += module.PatternBytes();
    for (SampleSlot& slot : model.Slots) {
        if (read.Status != KvlFileStatus::Read) {
            break;
        }
        if (slot.Length == 0) {
            continue;
        }
        slot.Body = AllocBlock(slot.Length);
        if (slot.Body == nullptr) {
            return {.Status = KvlFileStatus::OutOfMemory, .Error = 0, .Reason = {}};
        }
        read = ReadKvlPart(file, header, offset, std::span(slot.Body, slot.Length));
        offset += slot.Length;
    }
    return read;
}
