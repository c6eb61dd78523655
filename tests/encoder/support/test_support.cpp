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
#include <type_traits>

#include "optimiser_state.h"
#include "output/output.h"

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
    std::string cmd = "cd '" + dir + "' && " + setup + testfiles::program_command("TAVRIM_COMMAND", TAVRIM_BINARY) +
                      " " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    int status = std::system(cmd.c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
}

std::string sample(const std::string& name) { return std::string(SAMPLES_DIR) + "/" + name; }

namespace {

// An optimiser state as the program starts: every member zero but those with an
// initial value in its declaration. It is copied byte by byte.
OptimiserState starting_state;
static_assert(std::is_trivially_copyable_v<OptimiserState>);

constexpr size_t kPage = 4096;
const unsigned char kZeroPage[kPage] = {};

// Makes the bytes at `to` equal to those at `from` (zeros when null), writing only
// the pages that differ. A test touches few pages of these 200 MB; in a fresh
// process the others read as zero without being backed, and writing them all
// would cost more than most tests.
void restore_pages(void* to, const void* from, size_t bytes) {
    auto* target = static_cast<unsigned char*>(to);
    const auto* source = static_cast<const unsigned char*>(from);
    for (size_t at = 0; at < bytes; at += kPage) {
        const size_t n = std::min(kPage, bytes - at);
        const unsigned char* wanted = source ? source + at : kZeroPage;
        if (std::memcmp(target + at, wanted, n) != 0) std::memcpy(target + at, wanted, n);
    }
}

}  // namespace

void reset_encoder_state() {
#define RESET_SCALAR(type, name, starting) name = starting;
#define RESET_ARRAY(type, name, dimensions) restore_pages(&name, nullptr, sizeof name);
#define RESET_BUFFER(name) \
    std::free(name);       \
    name = nullptr;
    TAVRIM_SCALARS(RESET_SCALAR)
    TAVRIM_ARRAYS(RESET_ARRAY)
    TAVRIM_OUTPUT_ARRAYS(RESET_ARRAY)
    TAVRIM_OUTPUT_BUFFERS(RESET_BUFFER)
#undef RESET_SCALAR
#undef RESET_ARRAY
#undef RESET_BUFFER
    std::free(st->distance_precalcHL2);  // the copy puts back its null pointer
    restore_pages(st, &starting_state, sizeof *st);
}

}  // namespace testsupport
