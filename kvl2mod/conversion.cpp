#include "kvl2mod/conversion.h"

#include "kvl/kvl_loader.h"
#include "mod/mod_writer.h"

namespace {

KvlConversion Failed(ConversionOutcome outcome, SystemError error, std::string reason) {
    KvlConversion conversion;
    conversion.Outcome = outcome;
    conversion.Error = error;
    conversion.Reason = std::move(reason);
    return conversion;
}

KvlConversion FailedPart(const KvlPartRead& read) {
    switch (read.Status) {
        case KvlFileStatus::CannotRead:
            return Failed(ConversionOutcome::CannotRead, read.Error, {});
        case KvlFileStatus::OutOfMemory:
            return Failed(ConversionOutcome::OutOfMemory, 0, {});
        case KvlFileStatus::NotSound:
        case KvlFileStatus::Read:
            break;
    }
    return Failed(ConversionOutcome::NotSound, 0, read.Reason);
}

}  // namespace

KvlConversion ConvertKvl(SongModel& model, const SourceFile& source, bool count_losses,
                         ModImage& image) {
    const KvlFileHeader header = ReadKvlFileHeader(source);
    if (header.Status != KvlFileStatus::Read) {
        return FailedPart(
            {.Status = header.Status, .Error = header.Error, .Reason = header.Read.Reason});
    }
    TakeKvlFields(model, header.Read.Module);
    std::string why_not = WhyModCannotHold(model);
    if (!why_not.empty()) {
        return Failed(ConversionOutcome::NotHeld, 0, std::move(why_not));
    }
    const KvlPartRead loaded = LoadKvlData(model, source.File, header);
    if (loaded.Status != KvlFileStatus::Read) {
        return FailedPart(loaded);
    }

    KvlConversion conversion;
    conversion.StoredPatterns = header.Read.Module.PatternCount;
    if (count_losses) {
        conversion.UnfixedHeaderBytes = UnfixedHeaderBytes(header.Bytes);
        TallyModFit(model, conversion.StoredPatterns, conversion.Losses);
    }
    BuildModImage(model, conversion.StoredPatterns, image);
    return conversion;
}
