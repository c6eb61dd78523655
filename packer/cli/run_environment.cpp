// The standard descriptors and the signals of a packer run.
#include "run_environment.h"

#include <csignal>

#include "temporaries.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

[[maybe_unused]] constexpr int standard_descriptors = 3;

// Windows' C library keeps descriptors 0 to 2 for the standard streams whether the
// process got handles for them or not, so a file never takes one there.
void open_standard_descriptors() {
#ifndef _WIN32
    // The lowest free descriptor is the closed one.
    for (int fd = 0; fd < standard_descriptors; ++fd)
        if (fcntl(fd, F_GETFD) == -1) open("/dev/null", O_RDWR);
#endif
}

// The signal stays blocked while the handler runs; raised again with its default
// action, it ends the program as soon as the handler returns.
void end_on_signal(int signal) {
    remove_temporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void set_up_run_environment() {
    open_standard_descriptors();
#ifdef _WIN32
    for (int s : {SIGTERM, SIGINT}) std::signal(s, end_on_signal);
#else
    struct sigaction action = {};
    action.sa_handler = end_on_signal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
