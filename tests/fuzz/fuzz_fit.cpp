// Arbitrary bytes as a picture for --fit: the image library reads them through
// fit_picture, which must give the mode's picture or one line of reason, and through
// read_pictures, which must then hand back both pictures at the fitted size or
// neither. The last byte picks the fit, the mode (0 or the overscan mode 3) and
// pixpal (a second picture copied from the first, or zeros).
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "fuzz_support.h"

namespace {

constexpr char input_name[] = "in.jpg";
constexpr char companion_name[] = "in_bis.bmp";
constexpr int fit_count = 3;
constexpr int pixpal_count = 3;
constexpr int overscan_mode = 3;

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The parts of a run that reading the options and the pictures writes.
struct Reading {
    Settings cfg;
    Tuning tune;
    Lines ln;
    Errors err;
    Zeroed<Targets> tgt = make_zeroed<Targets>();
};

// The run's command line; arg keeps pointing into it.
std::vector<std::string> run_texts;
std::vector<char*> run_argv;

void read_options_for(Reading& s, int b) {
    static const char* const fits[fit_count] = {"crop", "pad", "stretch"};
    run_texts = {"tavrim", std::string("--fit=") + fits[b % fit_count],
                 "--mode=" + std::to_string(b / fit_count % 2 ? overscan_mode : 0),
                 "--pixpal=" + std::to_string(1 + b / (2 * fit_count) % pixpal_count), input_name};
    run_argv.clear();
    for (std::string& t : run_texts) run_argv.push_back(t.data());
    if (read_options(s.cfg, s.tune, s.ln, s.err, static_cast<int>(run_argv.size()), run_argv.data()) != 0)
        fault("the options are refused");
}

void fit_directly(const Settings& cfg, const std::vector<unsigned char>& file) {
    const int width = cfg.mode->width, lines = fit_lines(cfg);
    std::vector<unsigned char> rows(static_cast<size_t>(width) * lines * 3);
    const std::string why = fit_picture(file, static_cast<Fit>(cfg.fit), width, lines, rows.data());
    if (why.find('\n') != std::string::npos) fault("a reason of more than one line");
}

void read_as_input(Reading& s, const std::uint8_t* data, std::size_t size) {
    write_input(input_name, data, size);
    std::remove(companion_name);
    unsigned char* bmp = nullptr;
    unsigned char* bmp2 = nullptr;
    const int rc = read_pictures(s.cfg, *s.tgt, s.ln, s.err, &bmp, &bmp2);
    if (rc == 0 && (!bmp || !bmp2 || s.tgt->height != fit_lines(s.cfg))) fault("a picture read at another size");
    if (rc != 0 && (bmp || bmp2)) fault("a refused picture's buffers kept");
    std::free(bmp);
    std::free(bmp2);
}

// The objects of the image library alive now. The library keeps every object in a
// table of its own, so a picture whose reference is never dropped stays reachable
// and no leak check of the memory sees it.
int live_library_objects() {
    int count = 0;
    vips_object_map(
        [](void*, void* a, void*) -> void* {
            ++*static_cast<int*>(a);
            return nullptr;
        },
        &count, nullptr);
    return count;
}

}  // namespace

// The image library reads BMP files through ImageMagick, whose BMP reader leaks its
// reading state when it gives up on a damaged file (a program that only opens such a
// file with vips_image_new_from_buffer and unrefs it leaks the same). Leaks of memory
// that ImageMagick allocated are not faults of ours; every other leak still is.
extern "C" const char* __lsan_default_suppressions() { return "leak:libMagickCore\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const InScratch here;
    Reading s;
    read_options_for(s, size > 0 ? data[size - 1] : 0);
    fit_directly(s.cfg, std::vector<unsigned char>(data, data + size));
    read_as_input(s, data, size);
    if (live_library_objects() != 0) fault("a picture of the image library kept after the run");
    return 0;
}
