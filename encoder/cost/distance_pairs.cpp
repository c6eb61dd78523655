// Distance kernel of the two-palette mode (pixpal 3): one bitmap shows a pair of
// colours, one from each palette, so the eye sees their mixture. The cost of a
// pair is the error of that mixture plus (by dither mode) a share of each colour's
// own error, split unevenly between the two dither phases.
#include <cstdio>

#include "cost.h"

namespace {

constexpr int kOwnErrorShare = 5;  // each colour's own error counts a fifth
constexpr int kFavoured = 1;       // divisor of the favoured phase
constexpr int kRandomSplit = 3;    // without dithering a random phase costs a third
constexpr int kLeaningSplit = 4;   // otherwise the phase the pair leans to costs a quarter

// A candidate's two colours on the 0..255 scale and how much brighter the second is.
struct PairColours {
    int c[kChannels];  // red, green, blue of the first, then of the second colour
    int brighter;
};

int weighted_error(int dr, int dg, int db) { return 3 * dr * dr + 6 * dg * dg + db * db; }

void expand_pairs(PairColours* out, int entries) {
    const int shifts[kChannels] = {8, 4, 0, 20, 16, 12};
    for (int n = 1; n <= entries; ++n) {
        const int code = st->tab_colors_unique[limit + 2][n].code;
        PairColours& p = out[n];
        for (int i = 0; i < kChannels; ++i) p.c[i] = ((code >> shifts[i]) & 15) * nbbitsroundint;
        p.brighter = (p.c[3] + p.c[4] + p.c[5]) - (p.c[0] + p.c[1] + p.c[2]);
    }
}

// The cost of showing the pair at the target (vecteurinit fields 1..6).
int pair_distance(const PairColours& p, const int* target) {
    const int* c = p.c;
    const int mix = bis_method == 0 ? weighted_error(c[0] + c[3] - target[1] - target[4],
                                                     c[1] + c[4] - target[2] - target[5],
                                                     c[2] + c[5] - target[3] - target[6])
                                    : 0;
    const int e1 = weighted_error(c[0] - target[1], c[1] - target[2], c[2] - target[3]);
    const int e2 = weighted_error(c[3] - target[4], c[4] - target[5], c[5] - target[6]);
    if (dither == 1) return mix + e1 + e2;
    if (dither == 4) return mix;
    return mix + e1 / kOwnErrorShare + e2 / kOwnErrorShare;
}

struct Split {
    int phase0, phase1;
};

// Divisors of the two phase cells; without dithering one generator draw per cell pair.
Split phase_split(const PairColours& p) {
    if (dither == 1) return {kFavoured, kFavoured};
    if (dither == 0) return tavrim_rand() % 2 == 0 ? Split{kFavoured, kRandomSplit} : Split{kRandomSplit, kFavoured};
    return p.brighter > 0 ? Split{kLeaningSplit, kFavoured} : Split{kFavoured, kLeaningSplit};
}

}  // namespace

// Fills every block line j (picture line hhhh + hhh_minus + j), x outermost, so
// that the generator draws come in the order (x, j, n).
void distance_1pix2pal() {
    PairColours pairs[kGlobalEntries + 1];
    const int entries = st->unik_colors_segment_nb[limit + 2];
    expand_pairs(pairs, entries);
    set_distance_rows(entries);
    const int lines = hhh_maxus - hhh_minus + 1;
    for (int x = 1; x <= largeur; ++x) {
        for (int j = 0; j < lines; ++j) {
            const int* target = vecteurinit[x][st->hhhh + hhh_minus + j];
            int* row = &st->hl2(j, x, 0);
            for (int n = 1; n <= entries; ++n) {
                const int d = pair_distance(pairs[n], target);
                const Split split = phase_split(pairs[n]);
                row[2 * n] = d / split.phase0;
                row[2 * n + 1] = d / split.phase1;
            }
        }
    }
}
