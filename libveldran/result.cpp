// SPDX-License-Identifier: MIT
#include "libveldran/result.h"

// Frees the old module and clears every field before the new words are stored, so `words` must not
// view the result's own texts. Status is set outside the try: if memory runs out, the messages may
// be missing but the status still stands.
veldran_status Emptied(veldran_result& result, veldran_status status, std::string_view words,
                       std::string_view program_words) {
    FreeBlock(result.Module);
    result.Module = nullptr;
    result.ModuleSize = 0;
    result.Listing.clear();
    result.Truncated = false;
    result.HasSong = false;
    result.Summary.clear();
    result.Losses.clear();
    result.Message.clear();
    result.ProgramMessage.clear();
    result.Status = status;
    try {
        result.Message = words;
        result.ProgramMessage = program_words;
    } catch (const std::bad_alloc&) {
    }
    return status;
}

veldran_status InternalFault(veldran_result& result, const BrokenContract& broken) {
    try {
        // The text is built before `Emptied` is entered, so running out of memory there leaves the
        // result untouched. The second call passes empty words, which need no building.
        return Emptied(result, VELDRAN_INTERNAL_FAULT,
                       std::string("a check within the library failed: ") + broken.Condition +
                           " (" + broken.File + ":" + std::to_string(broken.Line) + ")");
    } catch (const std::bad_alloc&) {
        return Emptied(result, VELDRAN_INTERNAL_FAULT, {});
    }
}
