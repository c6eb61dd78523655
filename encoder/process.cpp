// The platform's calls for the process's descriptors and signals live here.
#include "process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// A temporary file named for removal. The table is the process's, since a signal
// handler can reach nothing else; several runs at once each take their own
// entries. A thread writes the path of a free entry, then marks it named; the
// handler reads the paths of named entries only. Threads take, compare and free
// entries one at a time (table_lock), so that no thread rewrites a path that
// another is comparing; the handler takes no lock.
enum TemporaryState : int { kFree, kNamed };
struct Temporary {
    std::atomic<int> state{kFree};
    char path[kTemporaryName];
};
Temporary temporaries[kTrackedTemporaries];
std::mutex table_lock;
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

constexpr int kEndingSignals[] = {
    SIGTERM, SIGINT,
#ifdef SIGHUP
    SIGHUP,
#endif
};

void remove_named() {
    for (Temporary& t : temporaries)
        if (t.state.load(std::memory_order_acquire) == kNamed) {
#ifdef _WIN32
            _unlink(t.path);
#else
            unlink(t.path);
#endif
        }
}

extern "C" void end_by_signal(int signal_number) {
    remove_named();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

#ifndef _WIN32
void open_on_null_device_if_closed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
    // The lowest free descriptor is fd itself: those below it are open by now.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
}

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    return set;
}
#endif

}  // namespace

void guard_process() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) open_on_null_device_if_closed(fd);
    std::signal(SIGPIPE, SIG_IGN);
    for (int s : kEndingSignals) {
        struct sigaction was;
        if (sigaction(s, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;  // nohup and the like
        struct sigaction now {};
        now.sa_handler = end_by_signal;
        now.sa_mask = ending_set();  // one handler at a time
        sigaction(s, &now, nullptr);
    }
#else
    for (int s : kEndingSignals) std::signal(s, end_by_signal);
#endif
}

void track_temporary(const char* path) {
    const std::lock_guard<std::mutex> hold(table_lock);
    for (Temporary& t : temporaries)
        if (t.state.load(std::memory_order_relaxed) == kFree) {
            std::snprintf(t.path, sizeof t.path, "%s", path);
            t.state.store(kNamed, std::memory_order_release);
            return;
        }
}

void untrack_temporary(const char* path) {
    const std::lock_guard<std::mutex> hold(table_lock);
    for (Temporary& t : temporaries)
        if (t.state.load(std::memory_order_relaxed) == kNamed && std::strcmp(t.path, path) == 0) {
            t.state.store(kFree, std::memory_order_release);
            return;
        }
}

// Each hold puts back the mask it found: an inner hold finds the signals held
// and leaves them so.
SignalsHeld::SignalsHeld() {
#ifndef _WIN32
    const sigset_t set = ending_set();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
#endif
}

SignalsHeld::~SignalsHeld() {
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
#endif
}

bool standard_output_lost(const char* program) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout)) return false;
    // A write that failed earlier left its error on the stream but not in errno.
    std::fprintf(stderr, "%s: standard output: %s\n", program,
                 !flushed && error != 0 ? std::strerror(error) : "write error, the run report is cut short");
    return true;
}
