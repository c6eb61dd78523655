// Distance kernel of the two-palette mode (pixpal 3): one bitmap shows a pair of
// colours, one from each palette, so the eye sees their mixture. The cost of a
// pair is the error of that mixture plus (by dither mode) a share of each colour's
// own error, split unevenly between the two dither phases.
#include <algorithm>
#include <cstring>

#include "cost.h"
#include "kernels.h"

// The global list's pairs channel by channel on the 0..255 scale (red, green, blue
// of the first colour, then of the second), so that the distance loop vectorises.
struct PairTable {
    int c[kChannels][kGlobalEntries + 1];
    bool second_brighter[kGlobalEntries + 1];
};

namespace {

constexpr int kOwnErrorShare = 5;  // each colour's own error counts a fifth
constexpr int kRandomSplit = 3;    // without dithering a random phase costs a third
constexpr int kLeaningSplit = 4;   // otherwise the phase the pair leans to costs a quarter

void expand_pairs(const BlockInputs& in, OptimiserState& o, PairTable& p, int entries) {
    for (int n = 1; n <= entries; ++n) {
        int colours[kChannels];
        candidate_colours(in, o.tab_colors_unique[in.tim.limit + 2][n].code, colours);
        for (int i = 0; i < kChannels; ++i) p.c[i][n] = colours[i];
        p.second_brighter[n] = p.c[3][n] + p.c[4][n] + p.c[5][n] > p.c[0][n] + p.c[1][n] + p.c[2][n];
    }
}

// d[n] = cost of pair n at the target t (vecteurinit fields 1..6): the mixture's
// error when the two frames show one picture, plus each colour's own error in
// full (OwnShare 1), by a fifth (5) or not at all (0).
template <bool Mixture, int OwnShare>
void pair_distances(const PairTable& p, int entries, const int* t, int* d) {
    const int r1 = t[1], g1 = t[2], b1 = t[3], r2 = t[4], g2 = t[5], b2 = t[6];
    for (int n = 1; n <= entries; ++n) {
        int v = 0;
        if constexpr (Mixture)
            v += weighted_error(p.c[0][n] + p.c[3][n] - r1 - r2, p.c[1][n] + p.c[4][n] - g1 - g2,
                                p.c[2][n] + p.c[5][n] - b1 - b2);
        if constexpr (OwnShare != 0) {
            const int e1 = weighted_error(p.c[0][n] - r1, p.c[1][n] - g1, p.c[2][n] - b1);
            const int e2 = weighted_error(p.c[3][n] - r2, p.c[4][n] - g2, p.c[5][n] - b2);
            v += OwnShare == 1 ? e1 + e2 : e1 / OwnShare + e2 / OwnShare;
        }
        d[n] = v;
    }
}

// The rules by number: 3 * mixture + the own errors' share (none, in full, a
// fifth).
TAVRIM_ALWAYS_INLINE void pair_distances_by_rule(const PairTable& p, int rule, int entries, const int* t, int* d) {
    switch (rule) {
        case 0: return pair_distances<false, 0>(p, entries, t, d);
        case 1: return pair_distances<false, 1>(p, entries, t, d);
        case 2: return pair_distances<false, kOwnErrorShare>(p, entries, t, d);
        case 3: return pair_distances<true, 0>(p, entries, t, d);
        case 4: return pair_distances<true, 1>(p, entries, t, d);
        default: return pair_distances<true, kOwnErrorShare>(p, entries, t, d);
    }
}

// The rule of the run: a companion picture drops the mixture term; dither 1 counts
// the own errors in full, 4 not at all, the other modes by a fifth.
int distance_rule(const BlockInputs& in) {
    const int own = in.cfg.dither == 4 ? 0 : (in.cfg.dither == 1 ? 1 : 2);
    return 3 * (in.tgt.bis_method == 0) + own;
}

// Splits the cost between the two phases of every pair and stores the one of
// column x's phase p: alike with dither 1; without dithering one generator draw
// per pair picks the phase that costs a third; otherwise the phase the pair leans
// to costs a quarter.
void store_phases(const BlockInputs& in, OptimiserState& o, int j, int x, int p, const int* d, const PairTable& pairs, int entries) {
    const int mode = in.cfg.dither;
    int* cell = &o.hl2(j, 0, x);
    const int stride = o.hl2_columns;
    bool odd_draw[kGlobalEntries + 1];
    if (mode == 0) o.rand.odd(entries, odd_draw + 1);
    for (int n = 1; n <= entries; ++n) {
        cell += stride;
        if (mode == 1) {
            *cell = d[n];
            continue;
        }
        const bool first_cheap = mode == 0 ? odd_draw[n] : pairs.second_brighter[n];
        const int cheap = mode == 0 ? d[n] / kRandomSplit : d[n] / kLeaningSplit;
        *cell = first_cheap != (p == 1) ? cheap : d[n];
    }
}

}  // namespace

void baseline_kernels::pair_distances(const PairTable& p, int rule, int entries, const int* t, int* d) {
    pair_distances_by_rule(p, rule, entries, t, d);
}

#ifdef TAVRIM_AVX2_VARIANTS
// Built for AVX2 as well: 32-bit multiplies and divisions by a constant, which the
// baseline set can only emulate.
TAVRIM_TARGET_AVX2 TAVRIM_FLATTEN void avx2_kernels::pair_distances(const PairTable& p, int rule, int entries,
                                                                    const int* t, int* d) {
    pair_distances_by_rule(p, rule, entries, t, d);
}
#endif

// Fills every block line j (picture line hhhh + hhh_minus + j), x outermost, so
// that the generator draws come in the order (x, j, n).
void distance_1pix2pal(const BlockInputs& in, OptimiserState& o) {
    PairTable pairs;
    int d[kGlobalEntries + 1];
    const int entries = o.unik_colors_segment_nb[in.tim.limit + 2];
    expand_pairs(in, o, pairs, entries);
    set_entry_rows(in, o, entries);
    const int rule = distance_rule(in);
    for (int x = 1; x <= in.tim.largeur; ++x) {
        for (int j = 0; j < in.blk.lines(); ++j) {
            const int y = block_picture_line(in.blk, o, j);
            int t[kChannels + 1];  // fields 0..6 of the pixel's record, as the kernels take them
            std::copy_n(in.tgt.vecteurinit[x][y], kChannels + 1, t);
            in.kernels->pair_distances(pairs, rule, entries, t, d);
            store_phases(in, o, j, x, dither_phase(in, x, y), d, pairs, entries);
        }
    }
}
