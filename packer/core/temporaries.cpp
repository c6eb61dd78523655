// The list of the packer's live temporary files: a few fixed slots of plain bytes,
// which a signal handler may read while the program is anywhere else.
#include "temporaries.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// pi1 has its three outputs pending at once; every other command one.
constexpr int slot_count = 4;
constexpr std::size_t name_limit = 4096;

char slots[slot_count][name_limit];
volatile std::sig_atomic_t used[slot_count];

}  // namespace

#ifdef _WIN32
// Windows runs a console's handlers on a thread of their own and has no mask.
EndingSignalsHeld::EndingSignalsHeld() {}
EndingSignalsHeld::~EndingSignalsHeld() {}
#else
EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
#endif

void remember_temporary(const std::string& name) {
    if (name.size() >= name_limit) return;  // longer than any path the system takes
    for (int i = 0; i < slot_count; ++i) {
        if (used[i]) continue;
        std::memcpy(slots[i], name.c_str(), name.size() + 1);
        used[i] = 1;
        return;
    }
}

void forget_temporary(const std::string& name) {
    for (int i = 0; i < slot_count; ++i)
        if (used[i] && name == slots[i]) used[i] = 0;
}

void remove_temporaries() {
    for (int i = 0; i < slot_count; ++i) {
        if (!used[i]) continue;
#ifdef _WIN32
        std::remove(slots[i]);
#else
        unlink(slots[i]);
#endif
        used[i] = 0;
    }
}
