// A hand-made palette timing layout and block for the optimiser's tests: a few
// columns and slots with chosen visible spans, so that every cost can be worked
// out by hand.
#pragma once

#include <vector>

#include "cost/cost.h"
#include "optimiser/optimiser.h"
#include "test_support.h"

namespace tiny {

struct Span {
    int first, last;  // visible columns of an optimised slot; first > last: nowhere
};

// Optimised slots 2 .. slots.size()+1 with the given spans on `width` columns;
// slot k + 2 sits on register k. The fixed slots 0 and 1 show on the whole line
// when `fixed_visible`, the whole-line segment always does. Written over the
// empty tables of a freshly reset state.
inline void set_layout(Timing& tim, int width, const std::vector<Span>& slots, bool fixed_visible = false) {
    tim.largeur = width;
    tim.debutlimit = 2;
    tim.limit = static_cast<int>(slots.size());
    std::vector<Span> all(tim.limit + 3, Span{1, 0});
    if (fixed_visible) all[0] = all[1] = Span{1, width};
    for (int k = 0; k < tim.limit; ++k) {
        all[k + 2] = slots[k];
        tim.paletteFinale[k + 2] = k;
    }
    all[tim.limit + 2] = Span{1, width};
    for (int s = 0; s <= tim.limit + 2; ++s) {
        const Span& sp = all[s];
        bool visible = sp.first <= sp.last;
        tim.paletteactive[width + 1][s] = visible ? sp.first : -1;
        tim.paletteactive[width + 2][s] = visible ? sp.last - sp.first + 1 : 0;
        for (int x = sp.first; x <= sp.last; ++x) tim.paletteactive[x][s] = 1;
    }
    for (int x = 1; x <= width; ++x) {
        int n = 0;
        for (int s = 2; s <= tim.limit + 1; ++s)
            if (tim.paletteactive[x][s]) tim.paletteactive_id[x][n++] = s;
        tim.paletteactive_id[x][n] = -1;
        tim.paletteactive_idnb[x] = n;
    }
}

// A block of lines first_offset .. last_offset around reference line `line`.
inline void set_block(Blocks& blk, OptimiserState& o, int line, int first_offset = 0, int last_offset = 0) {
    o.hhhh = o.hhh3 = line;
    blk.hhh_minus = first_offset;
    blk.hhh_maxus = last_offset;
}

inline void set_pixel(Targets& tgt, int x, int y, int r, int g, int b) {
    tgt.vecteurinit[x][y][1] = r;
    tgt.vecteurinit[x][y][2] = g;
    tgt.vecteurinit[x][y][3] = b;
    for (int f = 4; f <= 6; ++f) tgt.vecteurinit[x][y][f] = 0;
    tgt.paletteOriginaleR[x - 1][y] = static_cast<uint8_t>(r);
    tgt.paletteOriginaleV[x - 1][y] = static_cast<uint8_t>(g);
    tgt.paletteOriginaleB[x - 1][y] = static_cast<uint8_t>(b);
}

inline int code(int r, int g, int b) { return r * 256 + g * 16 + b; }

// The state as a run starts, with the parameters derived for a default -3 run;
// the pictures are black (columns past the width read as black, as in a run).
inline void default_parameters(Tuning& tune) {
    tune.nb_loop_fast_init = 350;
    tune.power_quality = 1 - 0.1 * 0.3 * 0.3 * 0.3;
    tune.power_temperature = 296296;
}

// Number of generator draws that take the state from `seed` to the current one
// (at most `limit_draws`), or -1.
inline long draws_since(OptimiserState& o, unsigned seed, long limit_draws) {
    uint32_t target = o.rand.state;
    o.rand.seed(seed);
    for (long n = 0; n <= limit_draws; ++n) {
        if (o.rand.state == target) return n;
        o.rand.next();
    }
    o.rand.state = target;
    return -1;
}

}  // namespace tiny
