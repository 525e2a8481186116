// SPDX-License-Identifier: MIT
#include "host/target_file.h"

#include "host/process.h"

namespace {

// Permission bits only: a replaced file never inherits set-user-ID, set-group-ID or sticky.
constexpr std::uint32_t PermissionBits = 0777;
// What any program asks for a new file that is not a program: the system takes away the umask,
// or what a default ACL of the folder says.
constexpr std::uint32_t NewFileMode = 0666;

constexpr TargetPlan NewFile = {.Action = TargetAction::Replace, .CreateMode = NewFileMode};

TargetPlan Refused(TargetRefusal refusal) {
    return {.Action = TargetAction::Refuse, .Refusal = refusal};
}

TargetPlan Failed(SystemError error) {
    return {.Action = TargetAction::Refuse, .Error = error};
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
    if (plan.SetMode) {
        error = SetPermissions(temporary.File, plan.Mode);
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
    if (error == 0 && options.Sync) {
        error = SyncFolder(folder);
    }
    return Outcome(error);
}

}  // namespace

TargetPlan PlanTarget(const NameFacts& facts, const TargetOptions& options) {
    if (!options.Replace && facts.Kind != NameKind::Missing && facts.Kind != NameKind::Directory) {
        return facts.Kind == NameKind::Unknown ? Failed(facts.Error)
                                               : Refused(TargetRefusal::Exists);
    }
    switch (facts.Kind) {
        case NameKind::Missing:
        case NameKind::Link:
            return NewFile;
        case NameKind::Regular:
            if (facts.WriteError != 0) {
                return Failed(facts.WriteError);
            }
            // Created with no more rights than the old file gave, so that nobody may open it
            // meanwhile who could not open the old one, then given exactly those.
            return {.Action = TargetAction::Replace,
                    .CreateMode = facts.Mode & PermissionBits,
                    .SetMode = true,
                    .Mode = facts.Mode & PermissionBits,
                    .KeepOwner = true,
                    .Owner = facts.Owner,
                    .Group = facts.Group};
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

TargetPlan PlanOpened(OpenedAs opened) {
    switch (opened) {
        case OpenedAs::Stream:
            return {.Action = TargetAction::WriteInto};
        case OpenedAs::Terminal:
            return Refused(TargetRefusal::Terminal);
        case OpenedAs::Other:
            break;
    }
    return NewFile;
}

TargetWrite WriteTargetFile(const std::string& name, std::span<const ByteView> pieces,
                            const TargetOptions& options) {
    TargetFolder folder;
    const SystemError error = OpenTargetFolder(name, folder);
    if (error != 0) {
        return Outcome(error);
    }
    const NameFacts facts = LookInFolder(folder);
    TargetPlan plan = PlanTarget(facts, options);
    OpenFile stream;
    if (plan.Action == TargetAction::WriteInto) {
        OpenedAs opened = OpenedAs::Other;
        const SystemError open_error = OpenStream(folder, facts, stream, opened);
        plan = open_error != 0 ? Failed(open_error) : PlanOpened(opened);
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
