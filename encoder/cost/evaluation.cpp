// Evaluations of a block's palette from the phase-cost table: a slot-by-slot
// assignment over the visible spans, a column-by-column evaluation, and the
// change of the total when one slot takes another candidate.
#include <cstdio>
#include <cstring>

#include "cost.h"

namespace {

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
long long try_move(int s, int n) {
    OptimiserState& o = *st;
    const int first = span_first(s), end = span_end(s), columns = o.hl2_columns;
    const int *slots = o.vecteurfinal12, *row_of = o.hl2_row_of;
    long long delta = 0;
    for (int l = 0; l < block_lines(); ++l) {
        const int* slot = o.paletteres02[l];
        const int* cost = o.paletteres12[l];
        int* trial_slot = o.trialres02[l];
        int* trial_cost = o.trialres12[l];
        const int* row = o.hl2_row(l, n);
        // Strictly below the old cost s takes the pixel (a pixel that used s keeps
        // it). Written with masks so that the loop vectorises; `losing` counts the
        // pixels that used s and lose it.
        int losing = 0;
        for (int x = first; x < end; ++x) {
            const int c = row[x], old = cost[x], was = slot[x];
            const int lower = -static_cast<int>(c < old);
            trial_cost[x] = (c & lower) | (old & ~lower);
            trial_slot[x] = (s & lower) | (was & ~lower);
            delta += (c - old) & lower;
            losing += (was == s) & ~lower;
        }
        // Those take their cheapest visible slot, ties to the earlier one.
        const int* line = o.hl2_table_row(l, 0);
        for (int x = first; losing > 0; ++x) {
            if (slot[x] != s || row[x] < cost[x]) continue;
            --losing;
            int best = kNoRecord, best_slot = s;
            for (const int* t = paletteactive_id[x]; *t >= 0; ++t) {
                const int ct = line[row_of[slots[*t] >> 1] * columns + x];
                const bool lower = ct < best;
                best = lower ? ct : best;
                best_slot = lower ? *t : best_slot;
            }
            delta += best - cost[x];
            trial_slot[x] = best_slot;
            trial_cost[x] = best;
        }
    }
    return delta;
}

void keep_trial(int s) {
    OptimiserState& o = *st;
    const int first = span_first(s), end = span_end(s);
    if (end <= first) return;
    for (int l = 0; l < block_lines(); ++l) {
        std::memcpy(&o.paletteres02[l][first], &o.trialres02[l][first], sizeof(int) * (end - first));
        std::memcpy(&o.paletteres12[l][first], &o.trialres12[l][first], sizeof(int) * (end - first));
    }
}

long long assign_spans(int l, const int* doubled) {
    OptimiserState& o = *st;
    int y = block_picture_line(l);
    for (int x = 1; x <= largeur; ++x) o.bestdist_i2[l][x] = kFarDistance;
    clear_uncovered(l);
    o.modeDitheringA = y * dithoutA;
    for (int s = debutlimit; s <= limit + 1; ++s) {
        if (verbose == 1) printf("%d=%d ", s, doubled[s] / 2);
        const int* row = o.hl2_row(l, doubled[s] >> 1);
        for (int x = span_first(s); x < span_end(s); ++x) {
            int d = row[x];
            if (d < o.bestdist_i2[l][x]) {
                o.bestdist_i2[l][x] = d;
                o.paletteres02[l][x] = s;
                o.paletteres12[l][x] = d;
            }
        }
        if (span_end(s) > span_first(s)) o.modeDithering = dither_phase(span_end(s) - 1, y);
    }
    return line_total(l);
}

long long evaluate_palette(const int* doubled) {
    OptimiserState& o = *st;
    long long total = 0;
    for (int l = 0; l < block_lines(); ++l) {
        clear_uncovered(l);
        for (int x = 1; x <= largeur; ++x) {
            int best = kNoRecord;
            for (const int* s = paletteactive_id[x]; *s >= 0; ++s) {
                int c = o.hl2(l, doubled[*s] >> 1, x);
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
