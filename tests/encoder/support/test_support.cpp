/*
 * Runs the tavrim program through the shell and hands back its exit code with both output streams,
 * next to small helpers for files and sample paths. The streams pass through two files in the
 * run's folder, read and then removed.
 */
#include "test_support.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>


namespace testsupport {

namespace fs = std::filesystem;

bool file_exists(const std::string& path) { return fs::exists(path); }

static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult run_tavrim(const std::string& dir, const std::string& args, const std::string& shell_setup) {
    std::string out = dir + "/.stdout", err = dir + "/.stderr";
    std::string setup = shell_setup.empty() ? "" : shell_setup + " && ";
    // The parts are chained, so a failing setup keeps the program from starting and its exit code
    // is the one returned.
    std::string cmd = "cd '" + dir + "' && " + setup + testfiles::program_command("TAVRIM_COMMAND", TAVRIM_BINARY) +
                      " " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    int status = std::system(cmd.c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
}

std::string sample(const std::string& name) { return std::string(SAMPLES_DIR) + "/" + name; }

}  // namespace testsupport
