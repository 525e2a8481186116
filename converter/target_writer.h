// The target writer: turns the loaded song model into a KVL module file. A file is written
// under a temporary name beside the target and renamed over it only once it is complete, so a
// failed write never leaves a damaged or half-written target behind.
#pragma once

#include <cstdint>
#include <string>

#include "converter/kvl_layout.h"
#include "converter/song_model.h"

// 0, or the errno of what failed; on success, what the file holds.
struct WriteOutcome {
    int Error = 0;
    std::uint8_t PatternsStored = 0;
    std::uint64_t Bytes = 0;

    bool Ok() const { return Error == 0; }
};

// Writes the whole KVL file to an open descriptor, with as few writes as the system allows.
WriteOutcome WriteTargetTo(int fd, const SongModel& model);

// Writes the KVL file of that name; an existing file is replaced only when the new one is
// complete. On failure the temporary file is removed and an existing target is untouched. A
// name that stands for a device, a FIFO or a socket (/dev/null, say) is written into instead.
WriteOutcome WriteTarget(const SongModel& model, const std::string& target_name);
