// Command line: options, help text, error reports and the derived run parameters.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "../worker_pool.h"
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
    "  --refine=VALUE\t0 (default) no refinement, 1, 2 (slower) or 3 (slowest) search and refine each "
    "block's palette under the true colour distance\n"
    "  --prg=VALUE\t\t0=no viewer (default) 1=write base.PRG, an ST/STE program showing base.TVR 2=the same with Fbase.TVR (modes 0 and 2)\n"
    "  --threads=VALUE\t1 to 256 line blocks optimised at once, default one per hardware thread\n"
    "  --outdir=DIR\t\twrite every output file into DIR (made when missing), named from the input's file name\n"
    "  --help\t\tprint this help on the standard output\n"
    "  --version\t\tprint the program's version\n"
    "  --\t\t\tend of the options: the next argument is the file name, even when it starts with -\n"
    "  --fit=crop|pad|stretch\tread a PNG, JPEG, GIF, TIFF, WebP, HEIF, BMP or PNM picture of any size and "
    "fit it to the mode's picture (320x200, 416x229 in mode 3): crop to cover it, pad with black or stretch\n"
    "  --batch FILE...\tafter the other options: encode every FILE with these options in one process, "
    "several at once when threads are free; exit code 1 when any of them failed\n"
    "\n";

#ifndef TAVRIM_VERSION
#error "TAVRIM_VERSION, the project's version, comes from CMake"
#endif

namespace {

// The help text among the errors, for options the program cannot run with.
// Returns the exit code 1.
int usage(Errors& err) {
    err.printf(kHelpText, err.program);
    return 1;
}

// The options as read: the mode number and the shift keep the form they are given
// in until every option is read.
struct ReadOptions {
    Settings& cfg;
    int mode_number = 0;
    int raw_shift = 5;
};

// How an option reads its value: the original options as atoi does (so "--ed=2x"
// is 2 and "--mode=" is 0), the options added since as digits and nothing else,
// so that "--threads=8cores" or "--prg=yes" is refused instead of read as 8 or 0.
enum class Reading { kAtoi, kWholeNumber };

// The value options. No option text starts another, so the order of the tests
// does not matter. The range test is unsigned, so negative values fail it. The
// dithering mode is read under its own name and under the name the help text
// gives it.
struct ValueOption {
    const char* text;
    unsigned lowest, highest;
    int* (*target)(ReadOptions& r);
    Reading reading;
};
const ValueOption kValueOptions[] = {
    {"--mode=", 0, kModeCount - 1, [](ReadOptions& r) { return &r.mode_number; }, Reading::kAtoi},  // 5 and 6 name no record
    {"--dith=", 0, 5, [](ReadOptions& r) { return &r.cfg.dither; }, Reading::kAtoi},
    {"--dither=", 0, 5, [](ReadOptions& r) { return &r.cfg.dither; }, Reading::kAtoi},
    {"--ed=", 0, 3, [](ReadOptions& r) { return &r.cfg.errordiffusion; }, Reading::kAtoi},
    {"--pixpal=", 1, 3, [](ReadOptions& r) { return &r.cfg.pixpal; }, Reading::kAtoi},
    {"--preview=", 0, 1, [](ReadOptions& r) { return &r.cfg.ispreview; }, Reading::kAtoi},
    {"--shiftpixels=", 0, 9, [](ReadOptions& r) { return &r.raw_shift; }, Reading::kAtoi},
    {"--blockoflines=", 0, 9, [](ReadOptions& r) { return &r.cfg.ligneX3; }, Reading::kAtoi},
    {"--refine=", 0, 3, [](ReadOptions& r) { return &r.cfg.refine; }, Reading::kWholeNumber},
    {"--prg=", 0, 2, [](ReadOptions& r) { return &r.cfg.prg; }, Reading::kWholeNumber},
    {"--threads=", 1, kMostThreads, [](ReadOptions& r) { return &r.cfg.threads; }, Reading::kWholeNumber},
};

// The values of --fit=, by Fit.
const char* const kFitNames[] = {"", "crop", "pad", "stretch"};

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

// One or more decimal digits and nothing else (no sign, no blanks), of a value
// that fits an int. Returns false for anything else.
bool read_whole_number(const char* text, int& value) {
    if (*text == '\0') return false;
    long long v = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        v = 10 * v + (*c - '0');
        if (v > std::numeric_limits<int>::max()) return false;
    }
    value = static_cast<int>(v);
    return true;
}

// Returns false for an argument that is no known option or holds a value out of range.
bool read_option(ReadOptions& r, const char* a) {
    Settings& cfg = r.cfg;
    for (const ValueOption& o : kValueOptions) {
        if (!starts_with(a, o.text)) continue;
        const char* text = a + std::strlen(o.text);
        int value = 0;
        if (!(o.reading == Reading::kAtoi ? read_int(text, value) : read_whole_number(text, value))) return false;
        unsigned u = static_cast<unsigned>(value);
        if (u < o.lowest || u > o.highest) return false;
        *o.target(r) = value;
        return true;
    }
    if (starts_with(a, "--verbose")) {
        cfg.verbose = 1;
        return true;
    }
    if (starts_with(a, "--outdir=")) {
        cfg.outdir = a + std::strlen("--outdir=");  // checked with the pictures, before any work
        return true;
    }
    if (starts_with(a, "--fit=")) {
        cfg.fit = static_cast<int>(Fit::none);
        for (int f = static_cast<int>(Fit::crop); f <= static_cast<int>(Fit::stretch); ++f)
            if (std::strcmp(a + std::strlen("--fit="), kFitNames[f]) == 0) cfg.fit = f;
        return cfg.fit != static_cast<int>(Fit::none);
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
int refuse_refinement(const Settings& cfg, const Tuning& tune, Errors& err) {
    if (cfg.refine == 0) return 0;
    if (cfg.pixpal != 1)
        err.printf("%s: --refine=%d: --pixpal=%d mixes two frames; the refinement needs one palette "
                   "(--pixpal=1)\n", err.program, cfg.refine, cfg.pixpal);
    else if (tune.dithoutA != 0 || tune.dithoutB != 0)
        err.printf("%s: --refine=%d: dithering mode %d makes its pattern from the dither phases; the "
                   "refinement needs mode 0, 1 or 4\n", err.program, cfg.refine, cfg.dither);
    else
        return 0;
    return 1;
}

// A build without the image library reads 24-bit BMPs only. Returns the exit code.
int refuse_fit(const Settings& cfg, Errors& err) {
    if (cfg.fit == static_cast<int>(Fit::none) || fit_available()) return 0;
    err.printf("%s: --fit=%s: this build reads 24-bit BMP pictures only (it was made without libvips)\n",
               err.program, kFitNames[cfg.fit]);
    return 1;
}

// The one argument the command line allows after the file name is not used: a
// line among the errors says so, and the run goes on as without it.
void note_ignored(Errors& err, const char* argument) {
    err.about(argument, argument[0] == '-' ? "ignored: options go before the file name"
                                           : "ignored: one picture is encoded per run");
}

}  // namespace

int read_options(Settings& cfg, Tuning& tune, Lines& ln, Errors& err, int argc, char** argv) {
    cfg = Settings{};
    cfg.threads = 0;  // not given
    ReadOptions r{cfg};
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "--batch") == 0) {
            cfg.batch = ++i;  // every argument after it is a picture, even one that starts with -
            break;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            ln.printf(kHelpText, err.program);
            return kOptionsAnswered;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            ln.printf("tavrim %s\n", TAVRIM_VERSION);
            return kOptionsAnswered;
        }
        if (!read_option(r, argv[i])) return usage(err);
    }
    int remaining = argc - i;
    if (remaining < 1 || (remaining > 2 && !cfg.batch)) return usage(err);
    if (!cfg.batch) {
        cfg.arg = argv[i];
        if (remaining == 2) note_ignored(err, argv[i + 1]);
    }
    cfg.mode = &modes[r.mode_number];
    cfg.shiftpixels = r.raw_shift - 5;
    if (cfg.threads == 0) cfg.threads = hardware_threads();
    derive_parameters(cfg, tune);
    if (int rc = refuse_refinement(cfg, tune, err)) return rc;
    if (int rc = refuse_fit(cfg, err)) return rc;
    if (cfg.verbose == 1)
        ln.printf("debug opt=%d dither=%d nb_loop_fast_init=%d power_quality=%8.8f power_temperature=%d \n",
                    cfg.opt, cfg.dither, tune.nb_loop_fast_init, tune.power_quality, tune.power_temperature);
    return 0;
}
