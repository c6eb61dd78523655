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
static double psnr_against_input(PreviewColour colour, int field) {
    long long sum = 0;
    for (int y = 1; y <= height; ++y)
        for (int x = 1; x <= largeur; ++x) {
            int shown[3];
            colour(x, y, field, shown);
            const int input[3] = {paletteOriginaleR[x - 1][y], paletteOriginaleV[x - 1][y], paletteOriginaleB[x - 1][y]};
            for (int c = 0; c < 3; ++c) sum += static_cast<long long>(shown[c] - input[c]) * (shown[c] - input[c]);
        }
    return psnr_db(sum, 3LL * largeur * height);
}

void print_run_summary() {
    std::fputs("wrote", stderr);
    for (const std::string& name : writtenOutputs) std::fprintf(stderr, " %s", name.c_str());
    if (writtenOutputs.empty()) std::fputs(" nothing", stderr);
    std::fprintf(stderr, "\nPSNR against %s: first pass %.2f dB, error-diffused %.2f dB\n", arg,
                 psnr_against_input(first_pass_colour, 1), psnr_against_input(diffused_colour, 0));
}
