// SPDX-License-Identifier: MIT
// What a result of the library holds, behind the opaque veldran_result of its interface: the
// status, the words for a library's caller and the programs' own (for the page, which speaks as
// the programs do), the song's facts, the losses, and the module or listing it made; and what a
// call that fails on the way makes of its result.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "util/block_memory.h"
#include "util/contract.h"
#include "veldran.h"

struct veldran_result {
    veldran_status Status = VELDRAN_OK;
    Direction Way = Direction::ModToKvl;
    std::string Message;         // for a library's caller: "not a sound KVL module: ..."
    std::string ProgramMessage;  // the programs' words: "is not a sound KVL module: ..."
    bool Truncated = false;
    // The song, when the conversion came off or its module did not fit the caller's memory.
    bool HasSong = false;
    SongFacts Facts;
    std::string Title;
    veldran_song Song{};
    mutable std::string Summary;  // made when first asked for
    std::vector<LossItem> Losses;
    // The converted module, in a block of its own, or the listing's text.
    BlockHandle Module = nullptr;
    std::size_t ModuleSize = 0;
    std::string Listing;

    veldran_result() = default;
    veldran_result(const veldran_result&) = delete;
    veldran_result& operator=(const veldran_result&) = delete;
    ~veldran_result() { FreeBlock(Module); }
};

// The result emptied of all it held, with a status and the words for it (and the programs' for
// the same); when even the words cannot be had, the status says it alone.
veldran_status Emptied(veldran_result& result, veldran_status status, std::string_view words,
                       std::string_view program_words = {});

// VELDRAN_INTERNAL_FAULT, with the check that failed: "a check within the library failed:
// pattern < module.PatternCount (kvl/kvl_listing.cpp:134)".
veldran_status InternalFault(veldran_result& result, const BrokenContract& broken);

// Runs `call`, which returns the call's status, and gives memory that runs out anywhere in it,
// or a check within the library that fails, as a status of `result`: nothing else leaves a call
// of the interface.
template <typename Call>
veldran_status Guarded(veldran_result& result, std::string_view memory_words,
                       std::string_view program_memory_words, Call call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return Emptied(result, VELDRAN_NO_MEMORY, memory_words, program_memory_words);
    } catch (const BrokenContract& broken) {
        return InternalFault(result, broken);
    }
}
