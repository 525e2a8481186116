// SPDX-License-Identifier: MIT
// What a run says, and whether all of it reached its console. A run whose words were lost does
// not end as if they had been read: its exit code says so (FinalExit), unless the run already
// failed with a code of its own. Every program ends through FinalExit.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/target_file.h"

struct Messages {
    Console Out;     // the banner, the help, the version, a report, a listing
    Console Errors;  // complaints; the same console as Out where a program prints all on one
    // What every complaint begins with: the program's name, "kvl2mod: ", where it says so.
    std::string_view ComplaintPrefix;
    bool Lost = false;
    // Put before each line of Say and Complain while one run goes over several files: the name
    // of the file the line is about, and ": ".
    std::string About{};
};

void Say(Messages& messages, std::string_view line);
// One line on the error console, after the complaint prefix.
void Complain(Messages& messages, std::string_view line);
// Text of whole lines, each ended by '\n', with one write.
void SayText(Messages& messages, std::string_view text);

// A program's own output (a listing, a report), text of whole lines with one write. When it does
// not go out whole, "<what>: <the system's reason>" goes to the error console, unless the reader
// of a pipe has gone ("| head" that had enough: nobody needs to be told that) or the error
// console is the one that failed; the exit code still says that the output was not written whole.
void SayWhole(Messages& messages, std::string_view text, std::string_view what);

// Why a target was not written, as "Cannot write NAME: REASON" gives it: the system's reason,
// or the program's own for what it refuses to do.
std::string WhyNotWritten(const TargetWrite& write);

// An argument as a message shows it: in quotes, made safe to print.
std::string Quoted(std::string_view argument);
// What a run says of a target it wrote, where something is left to say (both empty when not):
// that the old file's access ACL could not be carried over, which the warning says with the
// system's reason; and, after --sync, that the folder's sync failed: "NAME was written, but
// whether it is on disk is not known: REASON". `name` is the target's, as shown.
std::string AclNotCarriedWarning(const TargetWrite& write, std::string_view name);
std::string NotDurableComplaint(const TargetWrite& write, std::string_view name);

// Where the target is the very file that standard output is (IsStandardOutput), nothing else may
// go there: every message of the run, the banner and a report included, goes to standard error.
void KeepStandardOutputForTheTarget(Messages& messages, const std::string& target);

// A wrong command line as one line with the usage in it: "no FILE given (Usage: ...)".
std::string WithUsage(std::string_view problem, std::string_view usage);

// What each program says where memory ran out, after its complaint prefix (veldran says it as its
// own conversion does).
inline constexpr std::string_view OutOfMemoryWords = "not enough memory";

// Says `complaint` on the error console and gives back `code`: how a run stops.
template <typename Exit>
Exit Fail(Messages& messages, std::string_view complaint, Exit code) {
    Complain(messages, complaint);
    return code;
}

// `code` when the run failed (not 0); otherwise `lost_code` when something it said was lost,
// else 0.
template <typename Exit>
Exit FinalExit(const Messages& messages, Exit code, Exit lost_code) {
    if (static_cast<int>(code) != 0) {
        return code;
    }
    return messages.Lost ? lost_code : code;
}

// Says `line` on the error console, after the complaint prefix, without taking any memory: where
// memory has run out, the words that say so must not need any.
void ComplainWithoutMemory(Messages& messages, std::string_view line);

// Runs `run`, which gives the exit code; where memory runs out anywhere in it (the options, the
// banner, a name, a message of its own), says `line` without taking any more and gives `code`.
template <typename Exit, typename Run>
Exit UnlessMemoryRunsOut(Messages& messages, std::string_view line, Exit code, const Run& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        ComplainWithoutMemory(messages, line);
        return code;
    }
}
