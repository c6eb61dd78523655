// Evaluations of a block's palette from the phase-cost table: a slot-by-slot
// assignment over the visible spans, a column-by-column evaluation, and the
// change of the total when one slot takes another candidate.
#include <cstdio>

#include "cost.h"

namespace {

int phase(int x, int y) { return (dithoutA * y + dithoutB * x) % 2; }

long long line_total(int l) {
    long long total = 0;
    for (int x = 1; x <= largeur; ++x) total += st->paletteres12[l][x];
    return total;
}

// Columns where no optimised slot is visible show slot 0 at no cost.
void clear_uncovered(int l) {
    for (int x = 1; x <= largeur; ++x) {
        if (paletteactive_idnb[x] > 0) continue;
        st->paletteres02[l][x] = 0;
        st->paletteres12[l][x] = 0;
    }
}

}  // namespace

// A pixel shows s only inside s's span, and each pixel's choice depends on its
// own costs alone, so one pass over the span both lets the pixels that used s
// choose again and lets the others take s when it is now strictly cheaper.
long long try_move(int s, int doubled) {
    OptimiserState& o = *st;
    const int first = span_first(s), end = span_end(s), stride = o.hl2_row;
    const int phase_x = dithoutB;
    const int* slots = o.vecteurfinal12;
    long long delta = 0;
    for (int l = 0; l < block_lines(); ++l) {
        const int phase_y = dithoutA * block_picture_line(l);
        int* slot = o.paletteres02[l];
        int* cost = o.paletteres12[l];
        const int* row = &o.hl2(l, first, 0);
        for (int x = first; x < end; ++x, row += stride) {
            const int p = (phase_y + phase_x * x) & 1;  // both terms are never negative
            const int c = row[doubled + p];
            if (slot[x] != s) {
                if (c < cost[x]) {
                    delta += c - cost[x];
                    slot[x] = s;
                    cost[x] = c;
                }
                continue;
            }
            // Strictly below the old minimum, s stays the only cheapest slot.
            int best = c, best_slot = s;
            if (c >= cost[x]) {
                best = kNoRecord;
                for (const int* t = paletteactive_id[x]; *t >= 0; ++t) {
                    const int ct = row[slots[*t] + p];
                    const bool lower = ct < best;
                    best = lower ? ct : best;
                    best_slot = lower ? *t : best_slot;
                }
            }
            delta += best - cost[x];
            slot[x] = best_slot;
            cost[x] = best;
        }
    }
    return delta;
}

long long assign_spans(int l, const int* doubled) {
    OptimiserState& o = *st;
    int y = block_picture_line(l);
    for (int x = 1; x <= largeur; ++x) o.bestdist_i2[l][x] = kFarDistance;
    clear_uncovered(l);
    o.modeDitheringA = y * dithoutA;
    for (int s = debutlimit; s <= limit + 1; ++s) {
        if (verbose == 1) printf("%d=%d ", s, doubled[s] / 2);
        for (int x = span_first(s); x < span_end(s); ++x) {
            o.modeDithering = (x * dithoutB + o.modeDitheringA) % 2;
            int d = o.hl2(l, x, doubled[s] + o.modeDithering);
            if (d < o.bestdist_i2[l][x]) {
                o.bestdist_i2[l][x] = d;
                o.paletteres02[l][x] = s;
                o.paletteres12[l][x] = d;
            }
        }
    }
    return line_total(l);
}

long long evaluate_palette(const int* doubled) {
    OptimiserState& o = *st;
    long long total = 0;
    for (int l = 0; l < block_lines(); ++l) {
        int y = block_picture_line(l);
        clear_uncovered(l);
        for (int x = 1; x <= largeur; ++x) {
            int best = kNoRecord;
            int p = phase(x, y);
            for (const int* s = paletteactive_id[x]; *s >= 0; ++s) {
                int c = o.hl2(l, x, doubled[*s] + p);
                if (c < best) {
                    best = c;
                    o.paletteres02[l][x] = *s;
                    o.paletteres12[l][x] = c;
                }
            }
        }
        total += line_total(l);
    }
    return total;
}
