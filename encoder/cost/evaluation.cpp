// Evaluations of a block's palette from the phase-cost table: a slot-by-slot
// assignment over the visible spans, a column-by-column evaluation, and the
// change of the total when one slot takes another candidate.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../worker_output.h"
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

struct SlotCost {
    int slot, cost;
};

// The cheapest visible slot at column x of a block line, ties to the earlier
// (lower) slot, each slot's row starting `cell` cells into the line. Two
// interleaved minima halve the chain of dependent comparisons.
SlotCost cheapest_visible(const int* line, const int* cell, int x) {
    const int* t = paletteactive_id[x];
    const int nb = paletteactive_idnb[x];
    SlotCost even{-1, kNoRecord}, odd{-1, kNoRecord};
    int i = 0;
    for (; i + 1 < nb; i += 2) {
        const int c0 = line[cell[t[i]] + x], c1 = line[cell[t[i + 1]] + x];
        even = c0 < even.cost ? SlotCost{t[i], c0} : even;
        odd = c1 < odd.cost ? SlotCost{t[i + 1], c1} : odd;
    }
    if (i < nb) {
        const int c0 = line[cell[t[i]] + x];
        even = c0 < even.cost ? SlotCost{t[i], c0} : even;
    }
    if (odd.cost < even.cost || (odd.cost == even.cost && odd.slot < even.slot)) return odd;
    return even;
}

// Costs lie in 0 .. kMostCell (a pair's mixture error and both own errors in
// full), so the change of a line from the pixels that take s, a sum of fewer than
// kColumns negative differences, fits an int.
constexpr long long kMostCell = 10LL * 510 * 510 + 2 * 10LL * 255 * 255;
static_assert(kMostCell * kColumns < (1LL << 31));

// The span pass of a move of slot s over one block line, columns first .. end-1:
// strictly below the old cost s takes the pixel (a pixel that used s keeps it);
// losing[x] = 1 marks a pixel that used s and loses it. Written with masks and
// unaliased pointers so that the loop vectorises. Returns the change of the line's
// total from the taken pixels; *losing_nb counts the marked ones.
TAVRIM_ALWAYS_INLINE int take_cheaper_pass(int s, int first, int end, const int* __restrict row,
                                           const int* __restrict cost, const int* __restrict slot,
                                           int* __restrict trial_cost, int* __restrict trial_slot,
                                           uint8_t* __restrict losing, int* losing_nb) {
    int delta = 0;
    int lost = 0;
    for (int x = first; x < end; ++x) {
        const int c = row[x], old = cost[x], was = slot[x];
        const int lower = -static_cast<int>(c < old);
        trial_cost[x] = (c & lower) | (old & ~lower);
        trial_slot[x] = (s & lower) | (was & ~lower);
        delta += (c - old) & lower;
        const int lose = (was == s) & ~lower;
        losing[x] = static_cast<uint8_t>(lose);
        lost += lose;
    }
    *losing_nb = lost;
    return delta;
}

// The pass at the baseline instruction set and, where the processor has it, with AVX2.
using SpanPass = int (*)(int, int, int, const int*, const int*, const int*, int*, int*, uint8_t*, int*);

int take_cheaper_baseline(int s, int first, int end, const int* row, const int* cost, const int* slot,
                          int* trial_cost, int* trial_slot, uint8_t* losing, int* losing_nb) {
    return take_cheaper_pass(s, first, end, row, cost, slot, trial_cost, trial_slot, losing, losing_nb);
}

TAVRIM_TARGET_AVX2 int take_cheaper_avx2(int s, int first, int end, const int* row, const int* cost, const int* slot,
                                         int* trial_cost, int* trial_slot, uint8_t* losing, int* losing_nb) {
    return take_cheaper_pass(s, first, end, row, cost, slot, trial_cost, trial_slot, losing, losing_nb);
}

const SpanPass take_cheaper = cpu_has_avx2() ? take_cheaper_avx2 : take_cheaper_baseline;

// Calls visit(x) for every marked column from `first` on, eight flags at a time.
template <typename Visit>
void for_each_marked(const uint8_t* flags, int first, int marked, Visit visit) {
    for (int x = first; marked > 0; x += 8) {
        uint64_t w;
        std::memcpy(&w, flags + x, sizeof w);
        while (w != 0) {
            const int bit = std::countr_zero(w) / 8;
            visit(x + (std::endian::native == std::endian::little ? bit : 7 - bit));
            w &= w - 1;
            --marked;
        }
    }
}

}  // namespace

// A pixel shows s only inside s's span, and each pixel's choice depends on its
// own costs alone, so one pass over the span both lets the pixels that used s
// choose again and lets the others take s when it is now strictly cheaper.
long long try_move(int s, int n) {
    OptimiserState& o = *st;
    const int first = span_first(s), end = span_end(s);
    long long delta = 0;
    uint8_t losing[kEvalColumns + 8];
    for (int l = 0; l < block_lines(); ++l) {
        const int* cost = o.paletteres12[l];
        int* trial_slot = o.trialres02[l];
        int* trial_cost = o.trialres12[l];
        int losing_nb;
        delta += take_cheaper(s, first, end, o.hl2_row(l, n), cost, o.paletteres02[l], trial_cost, trial_slot, losing,
                              &losing_nb);
        if (losing_nb == 0) continue;
        // Those take their cheapest visible slot.
        std::memset(losing + end, 0, 8);
        const int* line = o.hl2_line(l);
        for_each_marked(losing, first, losing_nb, [&](int x) {
            const SlotCost best = cheapest_visible(line, o.working_cell, x);
            delta += best.cost - cost[x];
            trial_slot[x] = best.slot;
            trial_cost[x] = best.cost;
        });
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
        if (verbose == 1) worker_printf("%d=%d ", s, doubled[s] / 2);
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
