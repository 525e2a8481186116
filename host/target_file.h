// SPDX-License-Identifier: MIT
// Writing a whole target file so that a failure never damages what was there: a new file is
// written under a temporary name in the target's folder and put in its place only when complete.
// What is done with a name is decided first, in a plan made from what the name holds, and then
// carried out; the plan is a pure function, so its decisions can be checked without a disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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
    NoReader,  // a FIFO that no process reads: the bytes would wait for ever
    // The folder is append-only: a file written there could be neither put in place nor removed.
    FolderAppendOnly,
    Unreplaceable,  // the file is immutable or append-only: no rename may take its place
    // The new file is to be made durable (Sync), and its folder cannot be opened to sync it;
    // Error says why.
    FolderNotSyncable,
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
    // With SetMode: the old file's access ACL, set on the new one before its mode (none takes
    // away one that the folder's default ACL gave it); and the mode the new file gets instead
    // where the ACL cannot be set, its group bits those of the ACL's group entry rather than of
    // its mask.
    std::vector<std::uint8_t> Acl{};
    std::uint32_t ModeWithoutAcl = 0;
};

// A mode whose group bits are the mask of the access ACL `acl` (as the system shows a file with
// an ACL), with the group entry's bits in their place instead. The mode as it is where the ACL
// has no mask or cannot be read.
std::uint32_t ModeFromAclGroupEntry(std::uint32_t mode, std::span<const std::uint8_t> acl);

// The decisions, from what the name itself holds (a link is never followed) and what its folder
// allows:
// - a name not taken yet, or a symbolic link, becomes a new file as any new file there is made
//   (0666 less the umask, the folder's default ACL); the link is replaced, never what it points
//   to, and nothing of that file is carried over;
// - an existing regular file is replaced only when the user may write it, and the new file keeps
//   its permission bits, less set-user-ID, set-group-ID and sticky, its access ACL, and its
//   owner and group; it is created with the owner's bits alone, so that it is never more open
//   than the old file while it is set up and written;
// - a FIFO, a character device or a standard stream is written into, a terminal or console
//   refused; a directory, a block device, a socket, or a name that cannot be looked at, refused;
// - a new file is not made in a folder that is append-only, nor in place of a file that is
//   immutable or append-only, nor, where it is to be made durable, in a folder that cannot be
//   synced: each would fail only after the write;
// - with Replace off, any name already taken is refused.
TargetPlan PlanTarget(const FolderFacts& folder, const NameFacts& facts,
                      const TargetOptions& options);

// Once a stream is open: what to do with what the open file turned out to be. A stream is
// written into, a terminal and a FIFO without a reader refused; anything else has taken the name
// since it was looked at and is left unwritten, the name then replaced as a new file would be
// (as far as the folder allows).
TargetPlan PlanOpened(const FolderFacts& folder, OpenedAs opened, const TargetOptions& options);

struct TargetWrite {
    SystemError Error = 0;
    TargetRefusal Refusal = TargetRefusal::None;
    // For a file that was written and put in place: why its folder could not be synced after
    // (Sync), so that whether the new name is on the disk is not known; 0 when it was, or when
    // nothing was asked.
    SystemError NotDurable = 0;
    // For a file that was written and put in place: why the old file's access ACL could not be
    // set on it, which then has the ACL's group entry for its group bits (ModeWithoutAcl); 0 when
    // it was, or when there was none.
    SystemError AclNotCarried = 0;

    // The new file is in place, or the stream took every byte: the old target is gone. When not,
    // the old target is as it was.
    bool Written() const { return Error == 0 && Refusal == TargetRefusal::None; }
};

// Plans and writes the file of that name from `pieces`, in order. On failure an existing target
// is left as it was and no temporary file stays behind.
[[nodiscard]] TargetWrite WriteTargetFile(const std::string& name, std::span<const ByteView> pieces,
                                          const TargetOptions& options = {});
