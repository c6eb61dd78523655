// Post error diffusion: a second choice of every pixel's palette register with the
// palettes fixed, spreading the remaining colour error onto the pixels not yet
// visited.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "../line_ranges.h"
#include "../worker_threads.h"
#include "prep.h"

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
int nearest_register(const Targets& tgt, const Diffusion& dif, const int* t, int x, int y, int error[3]) {
    const auto& p = dif.palette1ereOptimisation[x][y];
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
    int* target = tgt.paletteOriginale[x][y];
    int error[3];
    int bestindice = nearest_register(tgt, dif, target, x, y, error);
    int erreurinit = std::abs(error[0]) + std::abs(error[1]) + std::abs(error[2]);
    int sum = error[0] + error[1] + error[2];
    bool drop = sum >= -kSmallErrorSum && sum <= kSmallErrorSum;
    if (erreurinit >= error_limit) {
        bestindice = nearest_register(tgt, dif, dif.paletteOriginaleOld[x][y], x, y, error);
        drop = true;
    }
    const auto& p = dif.palette1ereOptimisation[x][y];
    // A far colour still shows the register's own colour (it is what the Atari
    // displays); only its error is dropped.
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c][bestindice] - target[c]) >= kFarColour) drop = true;
    int* shown = dif.paletteFloyd[x][y];
    for (int c = 0; c < 3; ++c) {
        shown[c] = p[c][bestindice];
        shown[c + 4] = p[c + 3][bestindice];
    }
    shown[3] = bestindice;
    if (!drop) spread_error(cfg, tgt, tim, x, y, error);
}

// Columns a pixel gives error to: at most `right` columns on in its own line, and
// at most `left` columns back in the lines below.
struct Reach {
    int right = 0, left = 0;
};

Reach kernel_reach(const Settings& cfg) {
    Reach r;
    const Kernel& k = kKernels[cfg.errordiffusion];
    for (int i = 0; i < k.taps; ++i) {
        if (k.tap[i].dy == 0) r.right = std::max(r.right, k.tap[i].dx);
        if (k.tap[i].dy > 0) r.left = std::max(r.left, -k.tap[i].dx);
    }
    return r;
}

constexpr int kColumnsPerStep = 16;  // a line tells the line below how far it is per this many columns

// Diffuses lines first, first + step, ... on one thread. Several lines are worked
// on at once, each behind the line above: before columns x0 .. x1 - 1 of line y,
// the line above must be done up to column x1 + right + left - 1. Then every pixel
// of those columns has received all its error from above, and neither line writes
// a pixel the other is still to write, so each pixel sees exactly what the
// line-after-line order gives it (the shares are integers: their order of adding
// does not matter). done[y] counts the columns of line y that are done.
void diffuse_rows(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif, int first, int step, std::atomic<int>* done, int error_limit) {
    const Reach reach = kernel_reach(cfg);
    for (int y = first; y <= tgt.height; y += step) {
        for (int x0 = 0; x0 < tim.largeur; x0 += kColumnsPerStep) {
            const int x1 = std::min(tim.largeur, x0 + kColumnsPerStep);
            if (y > 1) wait_for_at_least(done[y - 1], std::min(tim.largeur, x1 + reach.right + reach.left));
            for (int x = x0; x < x1; ++x) diffuse_pixel(cfg, tgt, tim, dif, x, y, error_limit);
            done[y].store(x1, std::memory_order_release);
        }
    }
}

}  // namespace

void post_error_diffusion(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif) {
    for_line_ranges(cfg.threads, 1, tgt.height, [&](int first, int last) {
        for (int y = first; y <= last; ++y)
            for (int x = 0; x < tim.largeur; ++x)
                for (int f = 0; f < kSavedFields; ++f) dif.paletteOriginaleOld[x][y][f] = tgt.paletteOriginale[x][y][f];
    });
    if (cfg.pixpal != 1 && cfg.pixpal != 3) return;
    const int error_limit = cfg.pixpal == 1 ? kErrorLimitOne : kErrorLimitPairs;
    const int workers = std::max(1, std::min(cfg.threads, tgt.height));
    std::vector<std::atomic<int>> done(tgt.height + 1);
    run_workers(workers, [&](int w, int started) { diffuse_rows(cfg, tgt, tim, dif, w + 1, started, done.data(), error_limit); });
}
