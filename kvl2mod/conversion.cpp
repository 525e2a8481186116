/*
 * Turns one KVL file into a MOD image in steps, each of which can end the conversion with its own
 * outcome. The header is read and its fields go into the model, which is then tested for whether a
 * MOD module can hold it. Only then are the patterns and bodies loaded, the losses counted if
 * asked for, and the image built. The order matters, since later steps work on what earlier ones
 * put in the model.
 */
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

KvlConversion FailedLoad(const KvlLoad& load) {
    switch (load.Status) {
        case KvlLoadStatus::CannotRead:
            return Failed(ConversionOutcome::CannotRead, load.Error, {});
        case KvlLoadStatus::OutOfMemory:
            return Failed(ConversionOutcome::OutOfMemory, 0, {});
        case KvlLoadStatus::NotSound:
        // Loaded is listed only to make the switch complete; ConvertKvl calls this for other
        // statuses alone.
        case KvlLoadStatus::Loaded:
            break;
    }
    return Failed(ConversionOutcome::NotSound, 0, load.Reason);
}

}  // namespace

KvlConversion ConvertKvl(SongModel& model, const SourceFile& source, bool count_losses,
                         ModImage& image) {
    const KvlFileHeader header = ReadKvlFileHeader(source);
    switch (header.Status()) {
        case KvlFileStatus::CannotRead:
            return Failed(ConversionOutcome::CannotRead, header.Error, {});
        case KvlFileStatus::NotSound:
            return Failed(ConversionOutcome::NotSound, 0, header.Read.Reason);
        case KvlFileStatus::Read:
            break;
    }
    TakeKvlFields(model, header.Read.Module);
    std::string why_not = WhyModCannotHold(model);
    if (!why_not.empty()) {
        return Failed(ConversionOutcome::NotHeld, 0, std::move(why_not));
    }
    const KvlLoad loaded = LoadKvlData(model, source.File, header);
    if (loaded.Status != KvlLoadStatus::Loaded) {
        return FailedLoad(loaded);
    }

    KvlConversion conversion;
    conversion.StoredPatterns = header.Read.Module.PatternCount;
    // When this is skipped the counts stay 0, which then means not counted rather than nothing
    // lost.
    if (count_losses) {
        conversion.UnfixedHeaderBytes = UnfixedHeaderBytes(header.Bytes);
        TallyKvlToModLosses(model, conversion.StoredPatterns, conversion.Losses);
    }
    BuildModImage(model, conversion.StoredPatterns, image);
    return conversion;
}
