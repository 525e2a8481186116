// SPDX-License-Identifier: MIT
#include "host/target_file.h"

#include "host/process.h"
#include "util/byte_order.h"

namespace {

// Permission bits only: a replaced file never inherits set-user-ID, set-group-ID or sticky.
constexpr std::uint32_t PermissionBits = 0777;
// The owner's bits, with which a replacing file is made: no one else may open it before it has
// the old file's rights.
constexpr std::uint32_t OwnerBits = 0700;
constexpr std::uint32_t GroupBits = 0070;
constexpr unsigned GroupShift = 3;

// An access ACL as Linux keeps it in its extended attribute, little-endian: a 4-byte version, then
// 8-byte entries of a 2-byte tag, 2-byte permission bits (rwx) and a 4-byte user or group ID.
namespace AclLayout {
constexpr std::size_t HeaderSize = 4;
constexpr std::size_t EntrySize = 8;
constexpr std::size_t TagOffset = 0;
constexpr std::size_t PermissionOffset = 2;
constexpr std::uint32_t Version = 2;
constexpr std::uint16_t GroupEntry = 0x04;  // the owning group's own entry
constexpr std::uint16_t MaskEntry = 0x10;   // what the group bits of the mode show
constexpr std::uint16_t PermissionMask = 07;
}  // namespace AclLayout
// What any program asks for a new file that is not a program: the system takes away the umask,
// or what a default ACL of the folder says.
constexpr std::uint32_t NewFileMode = 0666;

TargetPlan NewFile() {
    return {.Action = TargetAction::Replace, .CreateMode = NewFileMode};
}

TargetPlan Refused(TargetRefusal refusal) {
    return {.Action = TargetAction::Refuse, .Refusal = refusal};
}

TargetPlan Failed(SystemError error) {
    return {.Action = TargetAction::Refuse, .Error = error};
}

// A new file `plan` makes, where the folder lets it be put in place (and synced, where asked).
TargetPlan InFolder(const FolderFacts& folder, TargetPlan plan, const TargetOptions& options) {
    if (folder.AppendOnly) {
        return Refused(TargetRefusal::FolderAppendOnly);
    }
    if (options.Sync && folder.SyncError != 0) {
        return {.Action = TargetAction::Refuse,
                .Refusal = TargetRefusal::FolderNotSyncable,
                .Error = folder.SyncError};
    }
    return plan;
}

TargetWrite Outcome(SystemError error) {
    return {.Error = error};
}

TargetWrite WriteInto(OpenFile& file, std::span<const ByteView> pieces, bool sync) {
    const SystemError error = WriteAll(file.Handle, pieces);
    // A pipe or a device has nothing to make durable, and says so with an error of its own.
    if (error == 0 && sync) {
        static_cast<void>(SyncFile(file));
    }
    const SystemError close_error = file.Close();
    return Outcome(error != 0 ? error : close_error);
}

// What giving a new file the old one's rights came to: Error, when it failed; AclNotCarried, when
// the ACL could not be set and the mode took the group's bits from its group entry instead.
struct Rights {
    SystemError Error = 0;
    SystemError AclNotCarried = 0;
};

// Gives the new file the old one's rights: its ACL, then its mode.
Rights GiveRights(const TemporaryFile& temporary, const TargetPlan& plan) {
    const SystemError acl_error = SetAccessAcl(temporary.File, plan.Acl);
    if (acl_error != 0 && plan.Acl.empty()) {
        // An ACL from the folder's default that cannot be taken away could give more than the
        // old file gave: not written.
        return {.Error = acl_error};
    }
    const std::uint32_t mode = acl_error == 0 ? plan.Mode : plan.ModeWithoutAcl;
    return {.Error = SetPermissions(temporary.File, mode), .AclNotCarried = acl_error};
}

TargetWrite Replace(const TargetFolder& folder, const TargetPlan& plan,
                    std::span<const ByteView> pieces, const TargetOptions& options) {
    TemporaryFile temporary;
    SystemError error = CreateTemporary(folder, plan.CreateMode, temporary);
    if (error != 0) {
        return Outcome(error);
    }
    if (plan.KeepOwner) {
        // What the system lets this user give away; the new file stays theirs otherwise.
        static_cast<void>(GiveOwnership(temporary.File, plan.Owner, plan.Group));
    }
    // After the owner: a change of owner may clear permission bits.
    Rights rights;
    if (plan.SetMode) {
        rights = GiveRights(temporary, plan);
        error = rights.Error;
    }
    if (error == 0) {
        error = WriteAll(temporary.File.Handle, pieces);
    }
    if (error == 0 && options.Sync) {
        error = SyncFile(temporary.File);
    }
    const SystemError close_error = temporary.File.Close();
    if (error == 0) {
        error = close_error;
    }
    bool taken = false;
    if (error == 0) {
        error = PutInPlace(folder, temporary, options.Replace);
        taken = !options.Replace && IsNameTaken(error);
    }
    if (error != 0) {
        static_cast<void>(RemoveTemporary(folder, temporary));
    }
    ForgetTemporary();
    if (taken) {
        return {.Refusal = TargetRefusal::Exists};
    }
    if (error != 0) {
        return Outcome(error);
    }
    // The new file is in place from here on: what fails now does not make it unwritten.
    return {.NotDurable = options.Sync ? SyncFolder(folder) : 0,
            .AclNotCarried = rights.AclNotCarried};
}

}  // namespace

std::uint32_t ModeFromAclGroupEntry(std::uint32_t mode, std::span<const std::uint8_t> acl) {
    if (acl.size() < AclLayout::HeaderSize || GetLittleLong(acl.data()) != AclLayout::Version) {
        return mode;
    }
    bool masked = false;
    std::uint32_t group = (mode & GroupBits) >> GroupShift;
    for (std::size_t at = AclLayout::HeaderSize; at + AclLayout::EntrySize <= acl.size();
         at += AclLayout::EntrySize) {
        const std::uint16_t tag = GetLittleWord(&acl[at + AclLayout::TagOffset]);
        const std::uint16_t permissions =
            GetLittleWord(&acl[at + AclLayout::PermissionOffset]) & AclLayout::PermissionMask;
        if (tag == AclLayout::GroupEntry) {
            group = permissions;
        } else if (tag == AclLayout::MaskEntry) {
            masked = true;
        }
    }
    return masked ? (mode & ~GroupBits) | (group << GroupShift) : mode;
}

TargetPlan PlanTarget(const FolderFacts& folder, const NameFacts& facts,
                      const TargetOptions& options) {
    if (!options.Replace && facts.Kind != NameKind::Missing && facts.Kind != NameKind::Directory) {
        return facts.Kind == NameKind::Unknown ? Failed(facts.Error)
                                               : Refused(TargetRefusal::Exists);
    }
    switch (facts.Kind) {
        case NameKind::Missing:
        case NameKind::Link:
            return InFolder(folder, NewFile(), options);
        case NameKind::Regular: {
            // The attributes first: they are why the system refuses a write (EPERM) too.
            if (facts.Unreplaceable) {
                return Refused(TargetRefusal::Unreplaceable);
            }
            if (facts.WriteError != 0) {
                return Failed(facts.WriteError);
            }
            if (facts.AclError != 0) {
                return Failed(facts.AclError);
            }
            const std::uint32_t mode = facts.Mode & PermissionBits;
            return InFolder(folder,
                            {.Action = TargetAction::Replace,
                             .CreateMode = mode & OwnerBits,
                             .SetMode = true,
                             .Mode = mode,
                             .KeepOwner = true,
                             .Owner = facts.Owner,
                             .Group = facts.Group,
                             .Acl = facts.Acl,
                             .ModeWithoutAcl = ModeFromAclGroupEntry(mode, facts.Acl)},
                            options);
        }
        case NameKind::Stream:
            return {.Action = TargetAction::WriteInto};
        case NameKind::Terminal:
            return Refused(TargetRefusal::Terminal);
        case NameKind::Node:
            return Refused(TargetRefusal::NotAFile);
        case NameKind::Directory:
            return Failed(IsADirectoryError());
        case NameKind::Unknown:
            break;
    }
    return Failed(facts.Error);
}

TargetPlan PlanOpened(const FolderFacts& folder, OpenedAs opened, const TargetOptions& options) {
    switch (opened) {
        case OpenedAs::Stream:
            return {.Action = TargetAction::WriteInto};
        case OpenedAs::Terminal:
            return Refused(TargetRefusal::Terminal);
        case OpenedAs::Unread:
            return Refused(TargetRefusal::NoReader);
        case OpenedAs::Other:
            break;
    }
    return InFolder(folder, NewFile(), options);
}

TargetWrite WriteTargetFile(const std::string& name, std::span<const ByteView> pieces,
                            const TargetOptions& options) {
    TargetFolder folder;
    const SystemError error = OpenTargetFolder(name, folder);
    if (error != 0) {
        return Outcome(error);
    }
    const NameFacts facts = LookInFolder(folder);
    TargetPlan plan = PlanTarget(folder.Facts, facts, options);
    OpenFile stream;
    if (plan.Action == TargetAction::WriteInto) {
        OpenedAs opened = OpenedAs::Other;
        const SystemError open_error = OpenStream(folder, facts, stream, opened);
        plan = open_error != 0 ? Failed(open_error) : PlanOpened(folder.Facts, opened, options);
    }
    switch (plan.Action) {
        case TargetAction::Replace:
            return Replace(folder, plan, pieces, options);
        case TargetAction::WriteInto:
            return WriteInto(stream, pieces, options.Sync);
        case TargetAction::Refuse:
            break;
    }
    return {.Error = plan.Error, .Refusal = plan.Refusal};
}
