// The process around a run: its standard streams, the signals that end it, and
// the temporary files that such an end must not leave behind.
//
// main calls guard_process first and standard_output_lost last. The output stage
// names every temporary file it makes here from its creation to its rename or
// removal, with the ending signals held off across each of those steps; a
// SIGTERM, SIGINT or SIGHUP then removes the files still named and ends the
// process as that signal does.
#pragma once

#include "tavrim.h"

#ifndef _WIN32
#include <signal.h>
#endif

// Opens descriptors 0, 1 and 2 on the null device where they are closed, so that
// no file the run opens takes one of them (and gets its messages); makes a
// vanished reader of the standard output a write error instead of the end of the
// run; sets the handlers of the ending signals that are not ignored.
void guard_process();

// The longest temporary file name: the output's folder + "tavrimN.tmp".
constexpr int kTemporaryName = kNameBuffer + 16;

// Names a temporary file for removal by an ending signal. At most
// kTrackedTemporaries are named at once: a run names fewer than 8, so 32 runs of
// one process can be writing their files at the same moment.
constexpr int kTrackedTemporaries = 256;
void track_temporary(const char* path);
// The file is in place or removed: a signal no longer removes that name.
void untrack_temporary(const char* path);

// Holds the ending signals off on the calling thread while it lives; they arrive
// when it goes. The thread that writes a run's files uses it; on Windows, which
// has no signal masks, it does nothing.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t before_;  // the thread's mask before the hold
#endif
};

// After the run: true, with one line on the standard error, when anything the
// run wrote to the standard output did not reach it (a full device, a reader
// that went away).
bool standard_output_lost(const char* program);
