// Command line: options, help text, error reports and the derived run parameters.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "frontend.h"

static const char kHelpText[] =
    "Tavrim - hicolor picture encoder for Atari ST/STE\n"
    "A hicolor pictures encoder for Atari ST/STE displaying system\n"
    "usage: %s [OPTION] file.bmp \n"
    "\n"
    "Options are:\n"
    "  -1\t\t\tLight optimization, very fast\n"
    "  -3\t\t\tOptimize faster (default)\n"
    "  -5\t\t\tOptimize better but longer\n"
    "  --mode=VALUE\t\tPalette and screen mode\n"
    "\t\t\t0: 320x200, 54 colors/scanline, ST/STE (default)\n"
    "\t\t\t1: 320x200, 80 colors/scanline, ST/STE\n"
    "\t\t\t2: 320x200, 48 colors/scanline, ST/STE\n"
    "\t\t\t3: 416x229, 48 colors/scanline overscan, ST/STE\n"
    "  --dither=VALUE\t\tDithering mode\n"
    "\t\t\t0: Post-dithering (after optimization) (default)\n"
    "\t\t\t1: Pre-dithering '(X+Y) mod 2' \n"
    "\t\t\t2: Pre-dithering 'TV scanline' for 2 pals mode \n"
    "\t\t\t3: Dithering '(X+Y) mod 2' during calculation \n"
    "\t\t\t4: Pre-dithering Sierra 2-4 12 bits \n"
    "\t\t\t5: dither 3+4 Sierra 15b and (X+Y) mod 2 \n"
    "  --ed=VALUE\t\tPost-error diffusion method\n"
    "\t\t\t1: Floyd Steinberg (default)\n"
    "\t\t\t2: Sierra 24' \n"
    "\t\t\t3: Atkinson (preserve detail well, light and dark areas may appear blown out)' \n"
    "  --pixpal=VALUE\t\tNumber of bitmaps/palettes to generate \n"
    "\t\t\t1 (1 bitmap, 1 palette, default)\n"
    "\t\t\t2 (2 bitmaps, 2 palettes)\n"
    "\t\t\t3 (1 bitmap, 2 palettes)\n"
    "  --preview=VALUE\t\t0=no preview (defalt) 1=make a preview picture\n"
    "  --shiftpixels=VALUE\t0 to 9, 5 (default) is centered, decrease to shift left, increase to shift right\n"
    "  --blockoflines=VALUE\t1 (default) to 6\n"
    "  --refine=VALUE\t0 (default) no refinement, 1 or 2 (slower) refine each block's palette under the true "
    "colour distance\n"
    "  --prg=VALUE\t\t0=no viewer (default) 1=write base.PRG, an ST/STE program showing base.TVR 2=the same with Fbase.TVR (modes 0 and 2)\n"
    "  --threads=VALUE\t1 to 256 line blocks optimised at once, default one per hardware thread\n"
    "\n";

int usage(const char* program) {
    std::fprintf(stderr, kHelpText, program);
    return 1;
}

int file_error(const char* program, const char* file, const char* message) {
    std::fprintf(stderr, "%s: %s: %s\n", program, file, message);
    return 1;
}

namespace {

// The options as read: the mode number and the shift keep the form they are given
// in until every option is read.
struct ReadOptions {
    Settings& cfg;
    int mode_number = 0;
    int raw_shift = 5;
};

// The value options. No option text starts another, so the order of the tests
// does not matter. The range test is unsigned, so negative values fail it. The
// dithering mode is read under its own name and under the name the help text
// gives it.
struct ValueOption {
    const char* text;
    unsigned lowest, highest;
    int* (*target)(ReadOptions& r);
};
const ValueOption kValueOptions[] = {
    {"--mode=", 0, kModeCount - 1, [](ReadOptions& r) { return &r.mode_number; }},  // 5 and 6 name no record
    {"--dith=", 0, 5, [](ReadOptions& r) { return &r.cfg.dither; }},
    {"--dither=", 0, 5, [](ReadOptions& r) { return &r.cfg.dither; }},
    {"--ed=", 0, 3, [](ReadOptions& r) { return &r.cfg.errordiffusion; }},
    {"--pixpal=", 1, 3, [](ReadOptions& r) { return &r.cfg.pixpal; }},
    {"--preview=", 0, 1, [](ReadOptions& r) { return &r.cfg.ispreview; }},
    {"--shiftpixels=", 0, 9, [](ReadOptions& r) { return &r.raw_shift; }},
    {"--blockoflines=", 0, 9, [](ReadOptions& r) { return &r.cfg.ligneX3; }},
    {"--refine=", 0, 2, [](ReadOptions& r) { return &r.cfg.refine; }},
    {"--prg=", 0, 2, [](ReadOptions& r) { return &r.cfg.prg; }},
    {"--threads=", 1, kMostThreads, [](ReadOptions& r) { return &r.cfg.threads; }},
};

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// atoi's reading (leading blanks, sign, digits, 0 when there are none). A value
// that does not fit an int is refused rather than cut to 32 bits, which would
// turn 4294967296 into 0. Returns false for it.
bool read_int(const char* text, int& value) {
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(v);
    return true;
}

// Every hardware thread of the machine, 1 when that is unknown.
int hardware_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, static_cast<unsigned>(kMostThreads)));
}

// Returns false for an argument that is no known option or holds a value out of range.
bool read_option(ReadOptions& r, const char* a) {
    Settings& cfg = r.cfg;
    for (const ValueOption& o : kValueOptions) {
        if (!starts_with(a, o.text)) continue;
        int value = 0;
        if (!read_int(a + std::strlen(o.text), value)) return false;
        unsigned u = static_cast<unsigned>(value);
        if (u < o.lowest || u > o.highest) return false;
        *o.target(r) = value;
        return true;
    }
    if (starts_with(a, "--verbose")) {
        cfg.verbose = 1;
        return true;
    }
    if (starts_with(a, "--seed=")) {
        int value = 0;
        if (!read_int(a + std::strlen("--seed="), value)) return false;
        cfg.seed = static_cast<unsigned>(value);
        return true;
    }
    if (a[1] >= '0' && a[1] <= '0' + kHighestQuality && a[2] == '\0') {
        cfg.opt = a[1] - '0';
        return true;
    }
    return false;
}

// dithoutA and dithoutB of each dithering mode: the two factors of the dither phase.
const int kDitherPhase[6][2] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}};

void derive_parameters(const Settings& cfg, Tuning& tune) {
    tune.nb_loop_fast_init = 100 * cfg.opt + 50;
    tune.dithoutA = kDitherPhase[cfg.dither][0];
    tune.dithoutB = kDitherPhase[cfg.dither][1];
    tune.power_temperature = 1000000;
    tune.power_temperature_mini = 0.0001;
    double quality_gap = 0.1;  // 0.1 * 0.3^opt, by repeated products on every platform
    for (int pass = 0; pass < cfg.opt; ++pass) {
        tune.power_temperature = static_cast<int>(tune.power_temperature / 1.5);
        tune.power_temperature_mini /= 3;
        quality_gap *= 0.3;
    }
    tune.power_quality = 1 - quality_gap;
}

// The refinement measures the true distance of one colour per pixel: the
// two-palette modes mix two frames, and dithering modes 2, 3 and 5 make their
// pattern from the dither phases that it would flatten. Returns the exit code.
int refuse_refinement(const Settings& cfg, const Tuning& tune, const char* program) {
    if (cfg.refine == 0) return 0;
    if (cfg.pixpal != 1)
        std::fprintf(stderr, "%s: --refine=%d: --pixpal=%d mixes two frames; the refinement needs one palette "
                     "(--pixpal=1)\n", program, cfg.refine, cfg.pixpal);
    else if (tune.dithoutA != 0 || tune.dithoutB != 0)
        std::fprintf(stderr, "%s: --refine=%d: dithering mode %d makes its pattern from the dither phases; the "
                     "refinement needs mode 0, 1 or 4\n", program, cfg.refine, cfg.dither);
    else
        return 0;
    return 1;
}

}  // namespace

int read_options(Settings& cfg, Tuning& tune, Lines& ln, int argc, char** argv) {
    cfg = Settings{};
    cfg.threads = 0;  // not given
    ReadOptions r{cfg};
    const char* program = argc > 0 ? argv[0] : "tavrim";
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i)
        if (!read_option(r, argv[i])) return usage(program);
    int remaining = argc - i;
    if (remaining < 1 || remaining > 2) return usage(program);
    cfg.arg = argv[i];
    cfg.mode = &modes[r.mode_number];
    cfg.shiftpixels = r.raw_shift - 5;
    if (cfg.threads == 0) cfg.threads = hardware_threads();
    derive_parameters(cfg, tune);
    if (int rc = refuse_refinement(cfg, tune, program)) return rc;
    if (cfg.verbose == 1)
        ln.printf("debug opt=%d dither=%d nb_loop_fast_init=%d power_quality=%8.8f power_temperature=%d \n",
                    cfg.opt, cfg.dither, tune.nb_loop_fast_init, tune.power_quality, tune.power_temperature);
    return 0;
}
