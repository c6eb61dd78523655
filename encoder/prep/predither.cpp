// Pre-dithering: rewrites the optimiser's targets (vecteurinit fields 1..6) so that
// it works towards a picture that already mixes neighbouring Atari levels.
// Mode 1 gives every pixel both phases of a two-level checkerboard; modes 4 and 5
// spread the quantisation error with a two-row Sierra filter on a grid of 17 or 8.5.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "prep.h"

namespace {

constexpr double kSierraGrid12Bits = 17.0;  // 16 levels per channel
constexpr double kSierraGrid15Bits = 8.5;   // 31 values trunc(k * 8.5)
constexpr int kFarChannel = 18;             // a first-colour channel moved this far falls back
constexpr int kFarSum = 35;                 // so does a move whose three channels add up to this
constexpr int kPictureChannels = 3;         // channels of one picture in a pixel record

int nearest(double quotient) { return static_cast<int>(lroundf(static_cast<float>(quotient))); }

int limit_byte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

double limit_byte(double v) { return v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v); }

// Value nearest to v on the grid g, truncated to an integer.
int on_grid(int v, double g) { return static_cast<int>(nearest(v / g) * g); }

void checkerboard(const Settings& cfg, Targets& tgt, const Timing& tim, Lines& ln) {
    ln.printf("mode->width=%d largeur=%d height=%d nbbitsround=%d \n", cfg.mode->width, tim.largeur, tgt.height,
           tgt.nbbitsroundint);
    const double s = tgt.nbbitsround;
    for (int y = 1; y <= tgt.height; ++y) {
        for (int x = 0; x < tim.largeur; ++x) {
            const int c[kPictureChannels] = {tgt.paletteOriginaleR[x][y], tgt.paletteOriginaleV[x][y],
                                             tgt.paletteOriginaleB[x][y]};
            int near[kPictureChannels], second[kPictureChannels];
            int sum_near = 0, sum_second = 0;
            for (int i = 0; i < kPictureChannels; ++i) {
                near[i] = nearest(c[i] / s);
                // Doubling the remainder moves to the neighbouring level from a quarter step on.
                second[i] = near[i] + nearest(2 * (c[i] - s * near[i]) / s);
                sum_near += near[i];
                sum_second += second[i];
            }
            // Equal sums make the second-level set the bright one.
            const int* bright = sum_near > sum_second ? near : second;
            const int* dark = bright == near ? second : near;
            const bool even = (x + y) % 2 == 0;
            const int* first = even ? bright : dark;
            const int* other = even ? dark : bright;
            int16_t* target = tgt.vecteurinit[x + 1][y];
            for (int i = 0; i < kPictureChannels; ++i) {
                target[1 + i] = limit_byte(first[i] * tgt.nbbitsroundint);
                target[4 + i] = limit_byte(other[i] * tgt.nbbitsroundint);
            }
        }
    }
}

// Adds weight * error to the six working values of pixel (x, y).
void spread(Targets& tgt, int x, int y, const int* error, double weight) {
    double* work = tgt.paletteOriginalePreDith[x][y];
    for (int c = 0; c < kChannels; ++c) work[c] += weight * error[c];
}

void sierra_pixel(Targets& tgt, const Timing& tim, int x, int y, double g) {
    int q[kChannels], e[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        // The working value is used as it is (a first column is never limited); only
        // the stored value is.
        const int v = static_cast<int>(tgt.paletteOriginalePreDith[x][y][c]);
        q[c] = limit_byte(on_grid(v, g));
        e[c] = v - q[c];
    }
    const int first_error = e[0] + e[1] + e[2];
    if (first_error >= -1 && first_error <= 1) e[0] = e[1] = e[2] = 0;

    const int16_t* o = tgt.paletteOriginale[x][y];
    int moved = 0;
    bool far = false;
    for (int c = 0; c < kPictureChannels; ++c) {
        const int d = std::abs(q[c] - o[c]);
        moved += d;
        far = far || d >= kFarChannel;
    }
    if (far || moved >= kFarSum) {
        for (int c = 0; c < kPictureChannels; ++c) {
            q[c] = on_grid(o[c], g);
            e[c] = 0;
        }
    }
    for (int c = 0; c < kChannels; ++c) tgt.vecteurinit[x + 1][y][1 + c] = q[c];

    const bool right = x < tim.largeur - 1;
    const bool below = y < tgt.height;
    if (right) spread(tgt, x + 1, y, e, 2 / 4.0);
    if (below) spread(tgt, x, y + 1, e, 1 / 4.0);
    if (below && x > 0) spread(tgt, x - 1, y + 1, e, 1 / 4.0);
    // The right neighbour has now received all its error, so it is limited before its visit.
    if (right) {
        double* work = tgt.paletteOriginalePreDith[x + 1][y];
        for (int c = 0; c < kChannels; ++c) work[c] = limit_byte(work[c]);
    }
}

void sierra(Targets& tgt, const Timing& tim, double g) {
    for (int y = 1; y <= tgt.height; ++y)
        for (int x = 0; x < tim.largeur; ++x)
            for (int c = 0; c < kChannels; ++c) tgt.paletteOriginalePreDith[x][y][c] = tgt.paletteOriginale[x][y][c];
    for (int y = 1; y <= tgt.height; ++y)
        for (int x = 0; x < tim.largeur; ++x) sierra_pixel(tgt, tim, x, y, g);
}

}  // namespace

void predither(const Settings& cfg, Targets& tgt, const Timing& tim, Lines& ln) {
    if (cfg.dither == 1) checkerboard(cfg, tgt, tim, ln);
    if (cfg.dither == 4) sierra(tgt, tim, kSierraGrid12Bits);
    if (cfg.dither == 5) sierra(tgt, tim, kSierraGrid15Bits);
    fflush(stdout);
}
