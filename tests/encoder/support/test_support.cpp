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

namespace testsupport {

namespace fs = std::filesystem;

bool file_exists(const std::string& path) { return fs::exists(path); }

static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult run_tavrim(const std::string& dir, const std::string& args) {
    std::string out = dir + "/.stdout", err = dir + "/.stderr";
    std::string cmd = "cd '" + dir + "' && " + testfiles::program_command("TAVRIM_COMMAND", TAVRIM_BINARY) + " " +
                      args + " >'" + out + "' 2>'" + err + "' </dev/null";
    int status = std::system(cmd.c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
}

std::string sample(const std::string& name) { return std::string(SAMPLES_DIR) + "/" + name; }

namespace {

// The bytes of one process-wide variable.
struct Region {
    void* at;
    size_t bytes;
};

template <typename T>
constexpr Region region(T& variable) {
    return {&variable, sizeof variable};
}

// The scalars of tavrim.h; their starting values are copied before any test runs.
const Region kScalars[] = {
    region(mode), region(opt), region(dither), region(errordiffusion), region(pixpal), region(ispreview),
    region(shiftpixels), region(ligneX3), region(verbose), region(addcolors), region(dist_newcolor), region(arg),
    region(seed), region(nb_loop_fast_init), region(dithoutA), region(dithoutB), region(power_temperature),
    region(power_temperature_mini), region(power_quality),
    region(height), region(bis_method),
    region(largeur), region(debutlimit), region(limit),
    region(hauteurdebut), region(hhh_minus), region(hhh_maxus), region(hauteursegment), region(hauteurfinale),
    region(start), region(finish), region(duration), region(timer1), region(timer2), region(timer3), region(timer4),
    region(timer5), region(timer6), region(timer7), region(timer8), region(timer9), region(timer10),
    region(timer11), region(bestdistancemoyenneall), region(secouru_nb), region(secouru_nb0), region(secouru_nb1),
    region(secouru_nb2_9), region(secouru_nb10), region(secouru_nbf), region(secouru_nb0f), region(secouru_nb1f),
    region(secouru_nb2_9f), region(secouru_nb10f),
    region(nbbitsround), region(nbbitsroundint),
    region(max1_id), region(max1_nb), region(max2_id), region(max2_nb),
};

// The arrays of tavrim.h, all zero when the program starts.
const Region kArrays[] = {
    region(paletteactive), region(paletteFinale), region(paletteactive_id), region(paletteactive_idnb),
    region(paletteactiveoverride), region(paletteactiveoverride_deb), region(paletteactiveoverride_fin),
    region(paletteOriginaleR), region(paletteOriginaleV), region(paletteOriginaleB), region(paletteOriginaleR2),
    region(paletteOriginaleV2), region(paletteOriginaleB2), region(paletteOriginale), region(paletteOriginaleOld),
    region(vecteurinit), region(paletteFloyd), region(paletteOriginalePreDith),
    region(vecteur12bcount), region(vecteur12bbyligne), region(vecteur12bbligne), region(vecteurglobalbest),
    region(palette1ereOptimisation),
    region(palettesaved), region(vecteurfinalsaved),
};

std::vector<unsigned char> copy_scalars() {
    std::vector<unsigned char> bytes;
    for (const Region& r : kScalars) {
        const auto* from = static_cast<const unsigned char*>(r.at);
        bytes.insert(bytes.end(), from, from + r.bytes);
    }
    return bytes;
}

const std::vector<unsigned char> kStartingScalars = copy_scalars();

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
    const unsigned char* from = kStartingScalars.data();
    for (const Region& r : kScalars) {
        std::memcpy(r.at, from, r.bytes);
        from += r.bytes;
    }
    for (const Region& r : kArrays) restore_pages(r.at, nullptr, r.bytes);
    std::free(st->distance_precalcHL2);  // the copy puts back its null pointer
    restore_pages(st, &starting_state, sizeof *st);
}

}  // namespace testsupport
