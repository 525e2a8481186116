// SPDX-License-Identifier: MIT
#include "kvl/kvl_loader.h"

#include <algorithm>

void TakeKvlFields(SongModel& model, const KvlModule& module) {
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
        slot.Body = {};
    }
}

void TakeKvlData(SongModel& model, const KvlModule& module) {
    std::copy(module.Patterns.begin(), module.Patterns.end(), model.Patterns);
    ClearPatternsFrom(model, module.Patterns.size());
    for (std::size_t i = 0; i < SlotCount; ++i) {
        model.Slots[i].Body = module.Samples[i].Body;
    }
}
