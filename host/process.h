// SPDX-License-Identifier: MIT
// What a program arranges about its own process: signals that must not end it halfway through a
// write, and the temporary file that is removed when a signal ends it after all.
#pragma once

#include "host/file_io.h"

// Called once at the start of a program. A broken pipe and a file size limit then make a write
// fail with an error the program reports, instead of ending the process. Every other signal whose
// default action ends the process and that a program may catch (an interrupt, a termination, a
// hangup, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU...; on Windows Ctrl+C, Ctrl+Break and the closing of
// the console) first removes the watched temporary file, then ends the process as it would have
// (on POSIX the status a shell reports as 128 + the signal's number). A signal the program was
// started with ignored stays ignored, and one that already has a handler (a sanitizer's) keeps it.
// SIGKILL cannot be caught: it, or a power loss, can leave a temporary file behind.
//
// On POSIX it also gives a standard stream that the program was started without (">&-") a
// descriptor that can be neither read nor written: writing to it still fails as writing to a
// closed one does, and no file the program opens can take its number and receive its messages.
void PrepareProcess();

// The temporary file a signal must not leave behind. `watched` must stay alive, unchanged, until
// ForgetTemporary.
void WatchTemporary(const WatchedName& watched);
void ForgetTemporary();

// Between HoldEndingSignals and ReleaseEndingSignals, whatever would end the run waits, and comes
// after: what the program does meanwhile (making a temporary file and watching its name) is
// whole when the handler sees it. The pair is not nested.
void HoldEndingSignals();
void ReleaseEndingSignals();
