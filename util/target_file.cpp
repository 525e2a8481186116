/*
 * Decides from what a name stands for how to write it, then carries that out. WriteTargetFile
 * passes the facts about the name to PlanTarget, whose plan leads to Replace, to WriteInto or
 * straight to the error it holds. Replace fills a temporary file beside the target and renames it
 * over the name last, so an earlier failure leaves the target untouched.
 */
#include "util/target_file.h"

#include "util/process.h"

namespace {

// Permission bits only: a replaced file never inherits set-user-ID, set-group-ID or sticky.
constexpr std::uint32_t PermissionBits = 0777;

SystemError WriteInto(const std::string& name, std::span<const ByteView> pieces) {
    OpenFile file;
    SystemError error = OpenToWriteInto(name, file);
    if (error == 0) {
        error = WriteAll(file.Handle, pieces);
    }
    // Closed even after a failure, and the earlier error wins, as it is nearer the cause.
    const SystemError close_error = file.Close();
    return error != 0 ? error : close_error;
}

SystemError Replace(const std::string& name, const TargetPlan& plan,
                    std::span<const ByteView> pieces) {
    TemporaryFile temporary;
    SystemError error = CreateTemporaryBeside(name, temporary);
    if (error != 0) {
        return error;
    }
    error = SetPermissions(temporary.File, plan.Mode);
    if (error == 0 && plan.KeepOwner) {
        // Only a privileged user may give a file away; for anyone else the new file stays theirs.
        static_cast<void>(SetOwner(temporary.File, plan.Owner, plan.Group));
    }
    if (error == 0) {
        error = WriteAll(temporary.File.Handle, pieces);
    }
    // Closed before the rename, so that a write error reported only at closing still keeps the old
    // file in place.
    const SystemError close_error = temporary.File.Close();
    if (error == 0) {
        error = close_error;
    }
    if (error == 0) {
        error = ReplaceFile(temporary.Name, name);
    }
    if (error != 0) {
        // The result is dropped so that the caller gets the error that stopped the work.
        static_cast<void>(RemoveFile(temporary.Name));
    }
    // Only after the rename or the removal: until then a signal must still find the name, and
    // afterwards `temporary`, which holds it, goes away.
    ForgetTemporary();
    return error;
}

}  // namespace

TargetPlan PlanTarget(const NameFacts& facts, std::uint32_t new_file_mode) {
    switch (facts.Kind) {
        case NameKind::Missing:
            return {.Action = TargetAction::Replace, .Mode = new_file_mode & PermissionBits};
        case NameKind::Regular:
            // Asked here because a rename on POSIX needs rights to the folder, not to the file,
            // and would replace a read-only file.
            if (!facts.Writable) {
                return {.Action = TargetAction::Refuse, .Refusal = PermissionDeniedError()};
            }
            return {.Action = TargetAction::Replace,
                    .Mode = facts.Mode & PermissionBits,
                    .KeepOwner = true,
                    .Owner = facts.Owner,
                    .Group = facts.Group};
        case NameKind::Device:
            return {.Action = TargetAction::WriteInto};
        case NameKind::Directory:
            return {.Action = TargetAction::Refuse, .Refusal = IsADirectoryError()};
        case NameKind::Unknown:
            break;
    }
    return {.Action = TargetAction::Refuse, .Refusal = facts.Error};
}

SystemError WriteTargetFile(const std::string& name, std::span<const ByteView> pieces) {
    const TargetPlan plan = PlanTarget(LookAtName(name), NewFileMode());
    switch (plan.Action) {
        case TargetAction::Replace:
            return Replace(name, plan, pieces);
        case TargetAction::WriteInto:
            return WriteInto(name, pieces);
        case TargetAction::Refuse:
            break;
    }
    return plan.Refusal;
}
