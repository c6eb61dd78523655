// The temporary files the packer has made and not yet renamed onto their outputs or
// removed, listed where a signal handler can reach them, so that a run ended by a
// signal leaves none behind.
#pragma once

#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

// Holds back SIGTERM, SIGINT and SIGHUP for its lifetime, so that a temporary file
// and its place in the list come and go together.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

#ifndef _WIN32
private:
    sigset_t saved_;  // the mask before
#endif
};

// Adds a temporary file just made to the list, or takes one renamed or removed off it.
void remember_temporary(const std::string& name);
void forget_temporary(const std::string& name);
// Removes every temporary file on the list; safe inside a signal handler.
void remove_temporaries();
