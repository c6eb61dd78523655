// The lines a run ends with on a terminal: the files it wrote and how near the
// pictures the Atari shows come to the input.
#include <cmath>
#include <cstdio>

#include "../output/output.h"
#include "frontend.h"

double psnr_db(long long squared_errors, long long values) {
    if (squared_errors == 0) return INFINITY;
    const double mean = static_cast<double>(squared_errors) / static_cast<double>(values);
    return 10.0 * std::log10(255.0 * 255.0 / mean);
}

// A picture's colours (those its preview shows, written or not) against the input's.
static double psnr_against_input(const Targets& tgt, const Timing& tim, const PreviewColour& colour, int field) {
    long long sum = 0;
    for (int y = 1; y <= tgt.height; ++y)
        for (int x = 1; x <= tim.largeur; ++x) {
            int shown[3];
            colour(x, y, field, shown);
            const int input[3] = {tgt.paletteOriginaleR[x - 1][y], tgt.paletteOriginaleV[x - 1][y], tgt.paletteOriginaleB[x - 1][y]};
            for (int c = 0; c < 3; ++c) sum += static_cast<long long>(shown[c] - input[c]) * (shown[c] - input[c]);
        }
    return psnr_db(sum, 3LL * tim.largeur * tgt.height);
}

void print_run_summary(const Settings& cfg, const Targets& tgt, const Timing& tim, const Record& rec,
                       const Diffusion& dif, const Outputs& outs) {
    std::fputs("wrote", stderr);
    for (const std::string& name : outs.writtenOutputs) std::fprintf(stderr, " %s", name.c_str());
    if (outs.writtenOutputs.empty()) std::fputs(" nothing", stderr);
    std::fprintf(stderr, "\nPSNR against %s: first pass %.2f dB, error-diffused %.2f dB\n", cfg.arg,
                 psnr_against_input(tgt, tim, [&](int x, int y, int field, int rgb[3]) { first_pass_colour(rec, x, y, field, rgb); }, 1),
                 psnr_against_input(tgt, tim, [&](int x, int y, int field, int rgb[3]) { diffused_colour(dif, x, y, field, rgb); }, 0));
}
