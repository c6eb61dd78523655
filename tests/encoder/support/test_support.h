// Helpers for the encoder's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cost/cost.h"
#include "output/output.h"
#include "test_files.h"

namespace testsupport {

using testfiles::make_temp_dir;
using testfiles::mask_times;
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

// What a test of the encoder's stages works on: a fresh run, its outputs and one
// optimiser state, under the names the stages give them, so that a test sees
// what a run sees whatever ran before it in the same process.
struct EncoderState {
    Run run;
    Outputs outs;
    WorkerState state = new_worker_state();
    Settings& cfg = run.settings;
    Tuning& tune = run.tuning;
    Targets& tgt = *run.targets;
    Timing& tim = *run.timing;
    Blocks& blk = run.blocks;
    ColourStats& stats = *run.stats;
    Record& rec = *run.record;
    Diffusion& dif = *run.diffusion;
    Report& rep = run.report;
    Lines& ln = run.lines;
    Errors& err = run.errors;  // the error lines, kept: nothing is shown
    OptimiserState& o = *state;
    BlockInputs in{cfg, tune, tgt, tim, blk, stats, 0};
};

// The fixtures of the encoder's tests: each test starts from its own EncoderState.
class EncoderTest : public testing::Test, public EncoderState {};
template <typename Param>
class EncoderTestWithParam : public testing::TestWithParam<Param>, public EncoderState {};

}  // namespace testsupport
