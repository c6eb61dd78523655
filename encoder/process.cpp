// The platform's calls for the process's descriptors and signals live here.
#include "process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "output/output.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// A named temporary file: its path is written while `named` is false and read by
// the handler only once `named` is true.
struct Temporary {
    std::atomic<bool> named{false};
    char path[kTemporaryName];
};
Temporary temporaries[kTrackedTemporaries];
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

constexpr int kEndingSignals[] = {
    SIGTERM, SIGINT,
#ifdef SIGHUP
    SIGHUP,
#endif
};

void remove_named() {
    for (Temporary& t : temporaries)
        if (t.named.load(std::memory_order_acquire)) {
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

sigset_t held_mask;  // the mask before the outermost SignalsHeld
int held_depth = 0;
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
    for (Temporary& t : temporaries) {
        if (t.named.load(std::memory_order_relaxed)) continue;
        std::snprintf(t.path, sizeof t.path, "%s", path);
        t.named.store(true, std::memory_order_release);
        return;
    }
}

void untrack_temporary(const char* path) {
    for (Temporary& t : temporaries)
        if (t.named.load(std::memory_order_relaxed) && std::strcmp(t.path, path) == 0) {
            t.named.store(false, std::memory_order_release);
            return;
        }
}

void remove_tracked_temporaries() {
    remove_named();
    for (Temporary& t : temporaries) t.named.store(false, std::memory_order_release);
}

SignalsHeld::SignalsHeld() {
#ifndef _WIN32
    sigset_t set = ending_set(), before;
    pthread_sigmask(SIG_BLOCK, &set, &before);
    if (held_depth++ == 0) held_mask = before;
#endif
}

SignalsHeld::~SignalsHeld() {
#ifndef _WIN32
    if (--held_depth == 0) pthread_sigmask(SIG_SETMASK, &held_mask, nullptr);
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
