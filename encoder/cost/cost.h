// Cost model: the distance kernels and the evaluations of a palette.
//
// The kernels read the block's global candidate list (unik_colors_global_id or,
// for pairs, tab_colors_unique), vecteurinit, the colour step, dither and
// bis_method, and fill the phase-cost table o.distance_precalcHL2 with each
// pixel's cost in its own dither phase; the pair kernel draws from the generator
// without dithering. The evaluations read that table and the timing tables and
// write the pixel choice (paletteres02 / paletteres12, bestdist_i2) and the
// exploration's slot keys (visible_keys, visible_lane);
// set_slot_colours writes vecteurfinal[s][1..6]. The optimiser calls them; nothing
// here calls back into the optimiser. Standard output: verbose lines only, to
// o.lines. The inner loops come from the table in.kernels (kernels.h).
#pragma once

#include <memory>

#include "../optimiser_state.h"

constexpr int kGlobalEntries = kCandidateCap + 1;  // global list entries 0 .. 4000
constexpr int kRowAlign = 16;                        // cells per cache line: rows start on one

// Allocates the phase-cost table once (largest block, longest list, widest line);
// a failure ends the run with the allocation-failure report.
void allocate_distance_table(OptimiserState& o);

// A state on the heap, zeroed like a fresh process's .bss so that only the pages its
// blocks touch cost memory (the members with a starting value get it), with its
// phase-cost table allocated; both are given back together. A failure ends the run
// with the allocation-failure report.
struct FreeOptimiserState {
    void operator()(OptimiserState* o) const;
};
using WorkerState = std::unique_ptr<OptimiserState, FreeOptimiserState>;
WorkerState new_worker_state();
// Sizes the table for `rows` rows per block line on lines of `largeur` columns and
// clears row 0; allocates it when that has not happened yet. The caller maps the
// entries to rows.
void set_distance_rows(const BlockInputs& in, OptimiserState& o, int rows);
// One row per entry of a global list of `entries` entries (row 0 for entry 0).
void set_entry_rows(const BlockInputs& in, OptimiserState& o, int entries);
// Dither phase of column x on picture line y: which of a candidate's two costs the
// pixel shows.
inline int dither_phase(const BlockInputs& in, int x, int y) { return (in.tune.dithoutA * y + in.tune.dithoutB * x) & 1; }

// The two colours of a candidate code on the 0..255 scale (levels times the
// colour step): first red, green, blue (bits 8-11, 4-7, 0-3), then second
// (bits 20-23, 16-19, 12-15).
void candidate_colours(const BlockInputs& in, int code, int* rgb_rgb);
// vecteurfinal[s][1..6] from global candidate `index` (black for index 0: a slot
// without entries).
void set_slot_colours(const BlockInputs& in, OptimiserState& o, int s, int index);

void distance_1pix1pal(const BlockInputs& in, OptimiserState& o);
void distance_2pix2pal(const BlockInputs& in, OptimiserState& o);
void distance_1pix2pal(const BlockInputs& in, OptimiserState& o);

// Evaluations of a palette given as doubled global indices by slot, the form the
// working palette keeps; ties keep the lower slot, and columns
// without a visible optimised slot show slot 0 at no cost.
// assign_spans: block line l, slot by slot over each visible span; returns the line's total.
long long assign_spans(const BlockInputs& in, OptimiserState& o, int l, const int* doubled);
// evaluate_palette: every block line, column by column; returns the block's total.
long long evaluate_palette(const BlockInputs& in, OptimiserState& o, const int* doubled);
// The exploration's keys of every pixel's visible slots, from the working palette.
void fill_visible_keys(const BlockInputs& in, OptimiserState& o);
// The change of the block's total if slot s moved to global entry n (already
// stored, doubled, in vecteurfinal12[s]): over s's span the pixels that used s
// would choose again among their visible slots, every other pixel would take s
// when it is now strictly cheaper. Nothing is written.
long long try_move(const BlockInputs& in, OptimiserState& o, int s, int n);
// That move of slot s (its working candidate) is made: the pixel choice and the
// keys take it.
void keep_move(const BlockInputs& in, OptimiserState& o, int s);
// Slot s goes back to an earlier candidate of the walk (doubled), keys included.
void restore_working_slot(const BlockInputs& in, OptimiserState& o, int s, int doubled);
// Slot s of the working palette takes the doubled global index `doubled`, and its
// row offset comes along (working_cell).
inline void set_working_slot(OptimiserState& o, int s, int doubled) {
    o.vecteurfinal12[s] = doubled;
    o.working_cell[s] = o.hl2_cell_of[doubled >> 1];
}
