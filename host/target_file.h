// SPDX-License-Identifier: MIT
// Writing a whole target file so that a failure never damages what was there: a new file is
// written under a temporary name in the target's folder and put in its place only when complete.
// What is done with a name is decided first, in a plan made from what the name holds, and then
// carried out; the plan is a pure function, so its decisions can be checked without a disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/file_io.h"

struct TargetOptions {
    // Whether an existing file of the name may be replaced. A target whose name a program made up
    // itself must not take the place of a file the user never named.
    bool Replace = true;
    // Whether the new file is made durable before it takes the target's place, and its folder's
    // new name after: what a crash of the machine (not of the program) could otherwise lose.
    bool Sync = false;
};

enum class TargetAction : std::uint8_t {
    Replace,    // a new file, written beside the target and renamed over it
    WriteInto,  // an existing FIFO, device or stream: the bytes go through it, the node stays
    Refuse,     // Refusal or Error says why
};

// Why a target was not written, where the system itself gave no error.
enum class TargetRefusal : std::uint8_t {
    None,      // Error says what failed, if anything
    Exists,    // the name is taken, and the write was not to replace anything
    Terminal,  // a terminal or a console, where a file's bytes would only garble the screen
    NotAFile,  // a block device or a socket: neither a file nor a stream to write into
};

struct TargetPlan {
    TargetAction Action = TargetAction::Replace;
    TargetRefusal Refusal = TargetRefusal::None;
    SystemError Error = 0;
    // For Replace: the permission bits the new file is created with (less what the system takes
    // away from every new file there), and whether they are then set exactly, as the replaced
    // file had them; whether it gets the old file's owner and group (Owner, Group), as far as
    // the system lets the user give them.
    std::uint32_t CreateMode = 0;
    bool SetMode = false;
    std::uint32_t Mode = 0;
    bool KeepOwner = false;
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
};

// The decisions, from what the name itself holds (a link is never followed):
// - a name not taken yet, or a symbolic link, becomes a new file as any new file there is made
//   (0666 less the umask, the folder's default ACL); the link is replaced, never what it points
//   to, and nothing of that file is carried over;
// - an existing regular file is replaced only when the user may write it, and the new file keeps
//   its permission bits, less set-user-ID, set-group-ID and sticky, and its owner and group;
// - a FIFO, a character device or a standard stream is written into, a terminal or console
//   refused; a directory, a block device, a socket, or a name that cannot be looked at, refused;
// - with Replace off, any name already taken is refused.
TargetPlan PlanTarget(const NameFacts& facts, const TargetOptions& options);

// Once a stream is open: what to do with what the open file turned out to be. A stream is
// written into and a terminal refused; anything else has taken the name since it was looked at
// and is left unwritten, the name then replaced as a new file would be.
TargetPlan PlanOpened(OpenedAs opened);

struct TargetWrite {
    SystemError Error = 0;
    TargetRefusal Refusal = TargetRefusal::None;

    bool Written() const { return Error == 0 && Refusal == TargetRefusal::None; }
};

// Plans and writes the file of that name from `pieces`, in order. On failure an existing target
// is left as it was and no temporary file stays behind.
[[nodiscard]] TargetWrite WriteTargetFile(const std::string& name, std::span<const ByteView> pieces,
                                          const TargetOptions& options = {});
