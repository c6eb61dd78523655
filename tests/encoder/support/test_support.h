// Helpers for the encoder's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "test_files.h"

namespace testsupport {

using testfiles::make_temp_dir;
using testfiles::read_file;
using testfiles::Rgb;
using testfiles::write_bmp24;
using testfiles::write_file;
bool file_exists(const std::string& path);

struct RunResult {
    int exit_code;
    std::string out;
    std::string err;
};

// Runs the tavrim program in folder dir with the given argument string; the
// environment variable TAVRIM_COMMAND, when set, is the command that starts it.
// shell_setup, when given, is a shell command run first in the same shell (a
// limit, say).
RunResult run_tavrim(const std::string& dir, const std::string& args, const std::string& shell_setup = "");

// Path of a bundled sample picture.
std::string sample(const std::string& name);

// Puts every process-wide variable of the encoder (the lists of tavrim.h and
// output.h) and the optimiser's state behind `st` back as they are when the
// program starts, so that a test sees what a run sees, whatever ran before it in
// the same process. The phase-cost table and the output buffers are given back;
// their first users allocate them again.
void reset_encoder_state();

}  // namespace testsupport
