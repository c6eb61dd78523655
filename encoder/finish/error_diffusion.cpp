// Post error diffusion: a second choice of every pixel's palette register with the
// palettes fixed, spreading the remaining colour error onto the pixels not yet
// visited.
#include <algorithm>
#include <cstdlib>

#include "../timeline.h"
#include "../prep/prep.h"
#include "finish.h"

namespace {

constexpr int kMaxTaps = 6;
constexpr int kSavedFields = 9;       // fields 0..8 are kept as the undiffused target
constexpr int kSmallErrorSum = 3;     // error sums within +-3 are dropped
constexpr int kFarColour = 18;        // a shown channel this far from the target drops the error
constexpr int kErrorLimitOne = 32;    // erreurinit limits, one palette and two palettes
constexpr int kErrorLimitPairs = 96;

struct Tap {
    int dx, dy, weight;
};
struct Kernel {
    double scale;  // 1 / divisor; a share is (weight x error) x scale
    int taps;
    Tap tap[kMaxTaps];
};

// By errordiffusion: none, Floyd-Steinberg, Sierra lite, Atkinson (six eighths).
const Kernel kKernels[] = {
    {0.0, 0, {}},
    {0.0625, 4, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}},
    {0.25, 3, {{1, 0, 2}, {-1, 1, 1}, {0, 1, 1}}},
    {0.125, 6, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}},
};

// The first register with the smallest distance to the six target values t at
// pixel (x, y), and the errors of its first three channels. With a companion
// picture each colour is compared with its own target; without one both pictures
// and both palette colours are compared as sums. The distances of all registers
// are worked out in one loop over the table's register rows, which vectorises.
template <typename Value>
int nearest_register(const Targets& tgt, const Diffusion& dif, const Value* t, int x, int y, int error[3]) {
    const auto& p = dif.palette1ereOptimisation[y][x];
    int d[kRegisters];
    if (tgt.bis_method == 1) {
        for (int r = 0; r < kRegisters; ++r)
            d[r] = weighted_error(t[0] - p[0][r], t[1] - p[1][r], t[2] - p[2][r]) +
                   weighted_error(t[3] - p[3][r], t[4] - p[4][r], t[5] - p[5][r]);
    } else {
        const int sum[3] = {t[0] + t[3], t[1] + t[4], t[2] + t[5]};
        for (int r = 0; r < kRegisters; ++r)
            d[r] = weighted_error(sum[0] - p[0][r] - p[3][r], sum[1] - p[1][r] - p[4][r], sum[2] - p[2][r] - p[5][r]);
    }
    int best = 0;
    for (int r = 1; r < kRegisters; ++r)
        if (d[r] < d[best]) best = r;
    for (int c = 0; c < 3; ++c) error[c] = t[c] - p[c][best] + (tgt.bis_method == 1 ? 0 : t[c + 3] - p[c + 3][best]);
    return best;
}

// Each share is truncated toward zero on its own; shares outside the picture are lost.
void spread_error(const Settings& cfg, Targets& tgt, const Timing& tim, int x, int y, const int error[3]) {
    const Kernel& k = kKernels[cfg.errordiffusion];
    for (int i = 0; i < k.taps; ++i) {
        int nx = x + k.tap[i].dx, ny = y + k.tap[i].dy;
        if (nx < 0 || nx >= tim.largeur || ny > tgt.height) continue;
        for (int c = 0; c < 3; ++c)
            tgt.paletteOriginale[nx][ny][c] += static_cast<int>((k.tap[i].weight * error[c]) * k.scale);
    }
}

void diffuse_pixel(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif, int x, int y, int error_limit) {
    int16_t* target = tgt.paletteOriginale[x][y];
    int error[3];
    int bestindice = nearest_register(tgt, dif, target, x, y, error);
    int erreurinit = std::abs(error[0]) + std::abs(error[1]) + std::abs(error[2]);
    int sum = error[0] + error[1] + error[2];
    bool drop = sum >= -kSmallErrorSum && sum <= kSmallErrorSum;
    if (erreurinit >= error_limit) {
        bestindice = nearest_register(tgt, dif, dif.paletteOriginaleOld[y][x], x, y, error);
        drop = true;
    }
    const auto& p = dif.palette1ereOptimisation[y][x];
    // A far colour still shows the register's own colour (it is what the Atari
    // displays); only its error is dropped.
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c][bestindice] - target[c]) >= kFarColour) drop = true;
    uint8_t* shown = dif.paletteFloyd[y][x];
    for (int c = 0; c < 3; ++c) {
        shown[c] = p[c][bestindice];
        shown[c + 4] = p[c + 3][bestindice];
    }
    shown[3] = static_cast<uint8_t>(bestindice);
    if (!drop) spread_error(cfg, tgt, tim, x, y, error);
}

// The most lines below its own that a kernel gives error to.
int deepest_tap(const Settings& cfg) {
    int deepest = 0;
    const Kernel& k = kKernels[cfg.errordiffusion];
    for (int i = 0; i < k.taps; ++i) deepest = std::max(deepest, k.tap[i].dy);
    return deepest;
}

void keep_undiffused_targets(const Targets& tgt, const Timing& tim, Diffusion& dif, int y) {
    for (int x = 0; x < tim.largeur; ++x)
        for (int f = 0; f < kSavedFields; ++f)
            dif.paletteOriginaleOld[y][x][f] = static_cast<uint8_t>(tgt.paletteOriginale[x][y][f]);
}

}  // namespace

void post_error_diffusion_lines(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif, int first, int last) {
    TimelineSpan span("diffusion", first);
    const int deepest = deepest_tap(cfg);
    const bool diffuses = cfg.pixpal == 1 || cfg.pixpal == 3;
    const int error_limit = cfg.pixpal == 1 ? kErrorLimitOne : kErrorLimitPairs;
    for (int y = std::max(first, 1); y <= std::min(last, tgt.height); ++y) {
        // A line's targets are kept before any line above passes error on to it.
        for (int below = y == 1 ? 1 : y + deepest; below <= std::min(tgt.height, y + deepest); ++below)
            keep_undiffused_targets(tgt, tim, dif, below);
        if (diffuses)
            for (int x = 0; x < tim.largeur; ++x) diffuse_pixel(cfg, tgt, tim, dif, x, y, error_limit);
    }
}

void post_error_diffusion(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif) {
    post_error_diffusion_lines(cfg, tgt, tim, dif, 1, tgt.height);
}
