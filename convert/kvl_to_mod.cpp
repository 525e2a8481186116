// SPDX-License-Identifier: MIT
#include "convert/kvl_to_mod.h"

#include <algorithm>
#include <string>

#include "convert/kvl_to_mod_report.h"
#include "kvl/kvl_loader.h"
#include "kvl/kvl_reader.h"
#include "mod/mod_fit.h"
#include "mod/mod_writer.h"
#include "util/counted_text.h"

namespace {

ConversionReport NotSound(const std::string& reason) {
    return Refused(Direction::KvlToMod, ConversionStatus::NotAModule,
                   std::string(NotSoundKvlModule) + reason, reason);
}

}  // namespace

ConversionReport ConvertKvlToMod(SongModel& model, ByteView kvl, std::uint64_t file_size,
                                 bool count_losses, ModImage& image) {
    image.File.Clear();
    // The result of the header's read is made in its place: a module's fields are some 20 KB,
    // mostly text, and a copy of them cost a small module's conversion more than its cells.
    KvlReadResult read =
        ReadKvlHeader(kvl.first(std::min(kvl.size(), KvlLayout::HeaderSize)), file_size);
    if (!read.Ok()) {
        return NotSound(read.Reason);
    }
    TakeKvlFields(model, read.Module);
    std::string why_not = WhyModCannotHold(model);
    if (!why_not.empty()) {
        return Refused(Direction::KvlToMod, ConversionStatus::DoesNotFit,
                       "cannot be held by a MOD module: " + why_not, why_not);
    }
    // What the header makes fits a MOD module, so it is no larger than the bytes a caller gives;
    // fewer bytes than the file's size mean that the file shrank while it was read.
    if (kvl.size() != file_size) {
        return NotSound(SizeMismatchReason(kvl.size(), file_size));
    }
    ViewKvlData(read.Module, kvl);
    TakeKvlData(model, read.Module);

    const std::size_t stored = read.Module.PatternCount;
    ConversionReport report;
    report.Way = Direction::KvlToMod;
    if (count_losses) {
        KvlToModLosses losses;
        TallyKvlToModLosses(model, stored, losses);
        report.Losses = KvlToModLossItems(
            model.ChannelCount, UnfixedHeaderBytes(kvl.first<KvlLayout::HeaderSize>()), losses);
    }
    BuildModImage(model, stored, image);
    report.Song = FactsOf(model, stored, image.PatternsWritten, image.File.Bytes);
    return report;
}
