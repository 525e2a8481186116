// What a program arranges about its own process: signals that must not end it halfway through a
// write, and the temporary file that is removed when a signal ends it after all.
#pragma once

#include <string>

// Called once at the start of a program. A broken pipe and a file size limit then make a write
// fail with an error the program reports, instead of ending the process; an interrupt, a
// termination or a hangup first removes the watched temporary file, then ends the process as the
// signal would have (status 128 + the signal's number).
void PrepareProcess();

// The temporary file a signal must not leave behind. `name` must stay alive, unchanged, until
// ForgetTemporary.
void WatchTemporary(const std::string& name);
void ForgetTemporary();
