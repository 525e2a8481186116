// Writing a whole target file so that a failure never damages what was there: a new file is
// written under a temporary name beside the target and put in its place only when complete. What
// is done with a name is decided first, in a plan made from what the name stands for, and then
// carried out; the plan is a pure function, so its decisions can be checked without a disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "util/file_io.h"

enum class TargetAction : std::uint8_t {
    Replace,    // a new file, written beside the target and renamed over it
    WriteInto,  // an existing device or FIFO: the bytes go through it, the node stays
    Refuse,     // Refusal says why
};

struct TargetPlan {
    TargetAction Action = TargetAction::Replace;
    SystemError Refusal = 0;
    // For Replace: the new file's permission bits, and whether it gets the old file's owner
    // and group (Owner, Group), as far as the system lets the user give them.
    std::uint32_t Mode = 0;
    bool KeepOwner = false;
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
};

// The decisions:
// - a name not taken yet becomes a new file with `new_file_mode`;
// - an existing regular file is replaced only when the user may write it, and the new file keeps
//   its permission bits, less set-user-ID, set-group-ID and sticky, and its owner and group;
// - a link is followed to decide (a link to a device writes through it, to a directory is
//   refused like it), but it is the link that is replaced, never the file it points to;
// - a device or FIFO is written into; a directory, or a name that cannot be looked at, is
//   refused.
TargetPlan PlanTarget(const NameFacts& facts, std::uint32_t new_file_mode);

// Plans and writes the file of that name from `pieces`, in order. 0, or the error of what
// failed; on failure an existing target is left as it was and no temporary file stays behind.
[[nodiscard]] SystemError WriteTargetFile(const std::string& name,
                                          std::span<const ByteView> pieces);
