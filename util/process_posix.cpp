// The process's signals on a POSIX system.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "util/process.h"

namespace {

// What the handler removes. Set before the file can hold anything and cleared before the name
// goes away, so the handler only ever sees a whole name or none.
std::atomic<const char*> watched_temporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlink, then the signal again with its default action, which
// ends the process with the status a shell reports as 128 + the signal.
extern "C" void RemoveTemporaryAndEnd(int signal_number) {
    const char* name = watched_temporary.load();
    if (name != nullptr) {
        ::unlink(name);
    }
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void PrepareProcess() {
    // A closed pipe or a file size limit then fail the write with EPIPE or EFBIG.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : EndingSignals) {
        sigaddset(&action.sa_mask, signal_number);
    }
    for (const int signal_number : EndingSignals) {
        struct sigaction previous {};
        // A signal the shell told us to ignore (nohup, a background job) stays ignored.
        if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            ::sigaction(signal_number, &action, nullptr);
        }
    }
}

void WatchTemporary(const std::string& name) {
    watched_temporary.store(name.c_str());
}

void ForgetTemporary() {
    watched_temporary.store(nullptr);
}
