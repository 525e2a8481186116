// SPDX-License-Identifier: MIT
#include "cli/messages.h"

#include <string>

#include "util/escaped_text.h"

// The print stands to the left of the `||` so that it happens even when an earlier line was lost;
// the other way round, the first loss would silence every later line. The other functions here
// keep the same order.
void Say(Messages& messages, std::string_view line) {
    messages.Lost =
        PrintLine(messages.Out, messages.About + std::string(line)) != 0 || messages.Lost;
}

// The program's name comes first, then the file's, then the words, so a line can read "kvl2mod:
// song.KVL: ...".
void Complain(Messages& messages, std::string_view line) {
    const std::string complaint =
        std::string(messages.ComplaintPrefix) + messages.About + std::string(line);
    messages.Lost = PrintLine(messages.Errors, complaint) != 0 || messages.Lost;
}

// Hands the pieces over as views in an array on the stack, because joining them into a string
// could allocate. About is left out, so the line does not name the file.
void ComplainWithoutMemory(Messages& messages, std::string_view line) {
    const std::string_view parts[] = {messages.ComplaintPrefix, line};
    messages.Lost = PrintLineWithoutMemory(messages.Errors, parts) != 0 || messages.Lost;
}

void SayText(Messages& messages, std::string_view text) {
    messages.Lost = PrintText(messages.Out, text) != 0 || messages.Lost;
}

void SayWhole(Messages& messages, std::string_view text, std::string_view what) {
    const SystemError error = PrintText(messages.Out, text);
    if (error == 0) {
        return;
    }
    // Set before the cause is looked at, so that a reader who has gone, though not complained of,
    // still counts for the exit code.
    messages.Lost = true;
    // Where complaints go to the very console that failed, there is nowhere else to say it.
    if (!IsBrokenPipe(error) && messages.Errors.Handle != messages.Out.Handle) {
        Complain(messages, std::string(what) + ": " + ErrorText(error));
    }
}

std::string WhyNotWritten(const TargetWrite& write) {
    switch (write.Refusal) {
        case TargetRefusal::Exists:
            return "it exists";
        case TargetRefusal::Terminal:
            return "a module is not written to a terminal";
        case TargetRefusal::NotAFile:
            return "a module is written only to a file, a FIFO or a character device";
        case TargetRefusal::NoReader:
            return "no process reads it";
        case TargetRefusal::FolderAppendOnly:
            return "its folder is append-only, so a file written there could be neither put in "
                   "place nor removed";
        case TargetRefusal::Unreplaceable:
            return "it is immutable or append-only";
        case TargetRefusal::FolderNotSyncable:
            return "its folder cannot be opened to be synced: " + ErrorText(write.Error);
        case TargetRefusal::None:
            // Without a refusal of the program's own, the reason is the system's error, given
            // after the switch.
            break;
    }
    return ErrorText(write.Error);
}

std::string AclNotCarriedWarning(const TargetWrite& write, std::string_view name) {
    if (write.AclNotCarried == 0) {
        return {};
    }
    return std::string(name) + " lost its access ACL (" + ErrorText(write.AclNotCarried) +
           "): its group has the rights of the ACL's group entry";
}

std::string NotDurableComplaint(const TargetWrite& write, std::string_view name) {
    if (write.NotDurable == 0) {
        return {};
    }
    return std::string(name) +
           " was written, but whether it is on disk is not known: " + ErrorText(write.NotDurable);
}

void KeepStandardOutputForTheTarget(Messages& messages, const std::string& target) {
    if (IsStandardOutput(target)) {
        // Both consoles are moved, since Errors may be standard output as well. Call this before
        // anything is said: a line already printed would lie in the target ahead of the module.
        messages.Out = StandardError();
        messages.Errors = StandardError();
    }
}

std::string WithUsage(std::string_view problem, std::string_view usage) {
    return std::string(problem) + " (" + std::string(usage) + ")";
}

std::string Quoted(std::string_view argument) {
    std::string text(1, '"');
    text += DisplayName(argument);
    text += '"';
    return text;
}
