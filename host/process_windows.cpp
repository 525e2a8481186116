// SPDX-License-Identifier: MIT
// The process's console events on Windows. Ctrl+C, Ctrl+Break and the closing of the console
// window end a program; the watched temporary file is removed first. The system calls the
// handler on a thread of its own, while the program goes on, so the name is guarded by a lock
// that the handler keeps until the process is gone.
#include <string>

#include "host/process.h"
#include "host/windows_api.h"

namespace {

// What ends a process that Ctrl+C has interrupted, as the system's own handler would end it.
constexpr UINT InterruptedStatus = static_cast<UINT>(STATUS_CONTROL_C_EXIT);

// A critical section, which one thread may enter again: the file services hold it while they
// make a temporary file and watch its name, which takes it too. The console events that end a
// program are Ctrl+C, Ctrl+Break and the closing of its console.
struct WatchLock {
    CRITICAL_SECTION Section;

    WatchLock() { InitializeCriticalSection(&Section); }
    WatchLock(const WatchLock&) = delete;
    WatchLock& operator=(const WatchLock&) = delete;
};

CRITICAL_SECTION& Lock() {
    static WatchLock lock;
    return lock.Section;
}

std::wstring watched_temporary;

BOOL WINAPI RemoveTemporaryAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    EnterCriticalSection(&Lock());
    // The file is open for writing, shared for deletion: it goes when its handle closes, which
    // the end of the process does. Renamed into place already, it is no longer there to remove.
    if (!watched_temporary.empty()) {
        DeleteFileW(watched_temporary.c_str());
    }
    // Ended here, with the lock held, so that the program cannot go on to use the name.
    TerminateProcess(GetCurrentProcess(), InterruptedStatus);
    return TRUE;
}

}  // namespace

void HoldEndingSignals() {
    EnterCriticalSection(&Lock());
}

void ReleaseEndingSignals() {
    LeaveCriticalSection(&Lock());
}

void PrepareProcess() {
    // A name on a drive without a disk in it is an error, not a dialog box waiting for a click.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
}

void WatchTemporary(const WatchedName& watched) {
    const std::wstring wide = WidePath(watched.Name);
    HoldEndingSignals();
    watched_temporary = wide;
    ReleaseEndingSignals();
}

void ForgetTemporary() {
    HoldEndingSignals();
    watched_temporary.clear();
    ReleaseEndingSignals();
}
