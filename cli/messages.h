// What a run says, and whether all of it reached its console. A run whose words were lost does
// not end as if they had been read: the exit code says so, unless the run already failed with a
// code of its own.
#pragma once

#include <string_view>

#include <string>

#include "util/console.h"
#include "util/target_file.h"

struct Messages {
    Console Out;     // the banner, the help, the version, a report
    Console Errors;  // complaints; the same console as Out where a program prints all on one
    bool Lost = false;
    // Put before each line of Say and Complain while one run goes over several files: the name
    // of the file the line is about, and ": ".
    std::string About{};
};

void Say(Messages& messages, std::string_view line);
void Complain(Messages& messages, std::string_view line);
// Text of whole lines, each ended by '\n', with one write.
void SayText(Messages& messages, std::string_view text);

// A program's own output (a listing, a report), text of whole lines with one write: true when it
// went out whole. When it did not, "<what>: <the system's reason>" goes to the error console,
// unless the reader of a pipe has gone ("| head" that had enough): nobody needs to be told that,
// and the caller's exit code still says that the output was not written whole.
bool SayWhole(Messages& messages, std::string_view text, std::string_view what);

// Why a target was not written, as "Cannot write NAME: REASON" gives it: the system's reason,
// or the program's own for what it refuses to do.
std::string WhyNotWritten(const TargetWrite& write);

// `code` when the run failed (not 0); otherwise `lost_code` when a message was lost, else 0.
int FinalCode(const Messages& messages, int code, int lost_code);

// The same in a program's own type of exit code.
template <typename Exit>
Exit FinalExit(const Messages& messages, Exit code, Exit lost_code) {
    return static_cast<Exit>(
        FinalCode(messages, static_cast<int>(code), static_cast<int>(lost_code)));
}
