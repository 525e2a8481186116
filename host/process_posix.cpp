// SPDX-License-Identifier: MIT
// The process's signals on a POSIX system.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "host/process.h"

namespace {

// What the handler removes. Set once the name is whole and cleared before the name goes away,
// so the handler only ever sees a whole name or none.
std::atomic<const WatchedName*> watched_temporary{nullptr};
static_assert(std::atomic<const WatchedName*>::is_always_lock_free);

// The signals a program turns into write errors instead: its write then fails with EPIPE or
// EFBIG, which it reports, and its temporary file is removed by the writer itself.
constexpr int SignalsMadeErrors[] = {SIGPIPE, SIGXFSZ};

// Every signal whose default action ends the process (with or without a core dump) and that a
// program may catch, besides those above; the real-time signals, which end it by default too,
// come after them. Held in a fixed table, so that preparing the process takes no memory.
constexpr int NamedEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls `each` with every ending signal's number.
template <typename Each>
void ForEachEndingSignal(const Each& each) {
    for (const int signal_number : NamedEndingSignals) {
        each(signal_number);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        each(signal_number);
    }
}

sigset_t EndingSet() {
    sigset_t set;
    sigemptyset(&set);
    ForEachEndingSignal([&](int signal_number) { sigaddset(&set, signal_number); });
    return set;
}

sigset_t mask_before_hold;

// Only async-signal-safe calls: unlinkat, then the signal again with its default action, which
// ends the process as the signal would have; it arrives once the handler returns.
extern "C" void RemoveTemporaryAndEnd(int signal_number) {
    const WatchedName* watched = watched_temporary.load();
    if (watched != nullptr) {
        ::unlinkat(static_cast<int>(watched->Folder), watched->Name.c_str(), 0);
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// A standard stream the program was started without gets /dev/null opened the other way round,
// which fails every write (and every read) with EBADF, as the closed descriptor did.
void FillClosedStandardStreams() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) == -1) {
            const int opposite = descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY;
            const int filler = ::open("/dev/null", opposite);
            if (filler >= 0 && filler != descriptor) {
                ::dup2(filler, descriptor);
                ::close(filler);
            }
        }
    }
}

}  // namespace

void PrepareProcess() {
    FillClosedStandardStreams();
    for (const int signal_number : SignalsMadeErrors) {
        ::signal(signal_number, SIG_IGN);
    }
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    action.sa_mask = EndingSet();
    ForEachEndingSignal([&](int signal_number) {
        struct sigaction previous {};
        // A signal the shell told us to ignore (nohup, a background job) stays ignored, and one
        // that already has a handler keeps it.
        if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL) {
            ::sigaction(signal_number, &action, nullptr);
        }
    });
}

void WatchTemporary(const WatchedName& watched) {
    watched_temporary.store(&watched);
}

void ForgetTemporary() {
    watched_temporary.store(nullptr);
}

void HoldEndingSignals() {
    const sigset_t ending = EndingSet();
    ::sigprocmask(SIG_BLOCK, &ending, &mask_before_hold);
}

void ReleaseEndingSignals() {
    ::sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}
