// Distance kernels of the one-palette modes and the phase-cost table's storage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "cost.h"
#include "kernels.h"

// The global list repeats a code once per pixel: each distinct code is decoded
// (levels times the colour step) and costed once per block line into a row of its
// own, rows 1 .. distinct_nb, that every entry holding the code reads.
struct Candidates {
    // A candidate's two colours on the 0..255 scale.
    struct Expanded {
        int r1, g1, b1, r2, g2, b2;
    };
    Expanded distinct[kCodes];
    int distinct_nb = 0;
};

// One block line's targets channel by channel (vecteurinit fields 1..6) and the
// dither phase of every column, so that a row of costs is one loop over columns.
struct LineTargets {
    int t[kChannels][kEvalColumns];
    int phase[kEvalColumns];
};

namespace {

int global_entries(const BlockInputs& in, OptimiserState& o) { return o.unik_colors_segment_nb[in.tim.limit + 2]; }

// Decodes the global list's distinct codes and sizes the table's rows for them.
void collect_candidates(const BlockInputs& in, OptimiserState& o, Candidates& c) {
    int seen[kCodes];
    int row_of[kGlobalEntries] = {};
    for (int& v : seen) v = -1;
    for (int n = 1; n <= global_entries(in, o); ++n) {
        int code = o.unik_colors_global_id[in.tim.limit + 2][n];
        if (seen[code] < 0) {
            seen[code] = c.distinct_nb;
            int v[6];
            candidate_colours(in, code, v);
            c.distinct[c.distinct_nb++] = {v[0], v[1], v[2], v[3], v[4], v[5]};
        }
        row_of[n] = seen[code] + 1;
    }
    set_distance_rows(in, o, c.distinct_nb + 1);
    for (int n = 0; n <= global_entries(in, o); ++n) o.hl2_cell_of[n] = row_of[n] * o.hl2_columns;
}

void load_line(const BlockInputs& in, LineTargets& lt, int y) {
    for (int x = 1; x <= in.tim.largeur; ++x) {
        for (int i = 0; i < kChannels; ++i) lt.t[i][x] = in.tgt.vecteurinit[x][y][1 + i];
        lt.phase[x] = dither_phase(in, x, y);
    }
}

// The costs of candidate c at every column of a line: Cell(distance, overshoot,
// phase) picks the cost of the pixel's phase from the pair distance (both colours'
// weighted errors) and how much more the second colour overshoots its target
// than the first.
// The width is read once: a store through `row` could otherwise change it, and the
// loop would not vectorise.
template <typename Cell>
void fill_row(const BlockInputs& in, int* __restrict row, const Candidates::Expanded& c, const LineTargets& lt, Cell cell) {
    const int width = in.tim.largeur;
    for (int x = 1; x <= width; ++x) {
        int dr1 = c.r1 - lt.t[0][x], dg1 = c.g1 - lt.t[1][x], db1 = c.b1 - lt.t[2][x];
        int dr2 = c.r2 - lt.t[3][x], dg2 = c.g2 - lt.t[4][x], db2 = c.b2 - lt.t[5][x];
        int distance = weighted_error(dr1, dg1, db1) + weighted_error(dr2, dg2, db2);
        row[x] = cell(distance, dr2 + dg2 + db2 - dr1 - dg1 - db1, lt.phase[x]);
    }
}

// One block line j, code by code, at the baseline instruction set and, where
// the processor has it, with AVX2 (the weighted errors multiply 32-bit lanes,
// which the baseline set can only emulate).
template <typename Cell>
void fill_line(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt, int j) {
    for (int u = 0; u < cand.distinct_nb; ++u) fill_row(in, o.hl2_table_row(j, u + 1), cand.distinct[u], lt, Cell{});
}

// The two kinds of cell: the pair distance itself, or the dithered pixpal-1
// cell described at distance_1pix1pal.
struct PlainCell {
    int operator()(int distance, int, int) const { return distance; }
};
struct PhaseCell {
    int operator()(int distance, int overshoot, int phase) const {
        return (overshoot > 0) != (phase == 1) ? distance >> 2 : distance;
    }
};

// Every block line, by the kernel `fill` of the table.
using FillLine = void (*)(const BlockInputs&, OptimiserState&, const Candidates&, const LineTargets&, int);
void fill_table(const BlockInputs& in, OptimiserState& o, const Candidates& cand, FillLine fill) {
    LineTargets lt;
    for (int j = 0; j < in.blk.lines(); ++j) {
        load_line(in, lt, block_picture_line(in.blk, o, j));
        fill(in, o, cand, lt, j);
    }
}

}  // namespace

void baseline_kernels::fill_plain(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt,
                                  int j) {
    fill_line<PlainCell>(in, o, cand, lt, j);
}
void baseline_kernels::fill_phase(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt,
                                  int j) {
    fill_line<PhaseCell>(in, o, cand, lt, j);
}

#ifdef TAVRIM_AVX2_VARIANTS
TAVRIM_TARGET_AVX2 TAVRIM_FLATTEN void avx2_kernels::fill_plain(const BlockInputs& in, OptimiserState& o,
                                                                const Candidates& cand, const LineTargets& lt, int j) {
    fill_line<PlainCell>(in, o, cand, lt, j);
}
TAVRIM_TARGET_AVX2 TAVRIM_FLATTEN void avx2_kernels::fill_phase(const BlockInputs& in, OptimiserState& o,
                                                                const Candidates& cand, const LineTargets& lt, int j) {
    fill_line<PhaseCell>(in, o, cand, lt, j);
}
#endif

void candidate_colours(const BlockInputs& in, int code, int* rgb_rgb) {
    for (int c = 0; c < kChannels; ++c) rgb_rgb[c] = code_level(code, c) * in.tgt.nbbitsroundint;
}

void set_slot_colours(const BlockInputs& in, OptimiserState& o, int s, int index) {
    candidate_colours(in, index > 0 ? o.unik_colors_global_id[in.tim.limit + 2][index] : 0, &o.vecteurfinal[s][1]);
}

void allocate_distance_table(OptimiserState& o) {
    if (o.distance_precalcHL2) return;
    // calloc: the pages a small list or a narrow line never reaches cost nothing.
    size_t cells = static_cast<size_t>(kBlockLines) * kGlobalEntries * kEvalColumns;
    o.distance_precalcHL2 = static_cast<int*>(std::calloc(cells, sizeof(int)));
    if (!o.distance_precalcHL2) allocation_failure(__LINE__, "distance_precalcHL2");
}

static_assert(std::is_trivially_destructible_v<OptimiserState>);

void FreeOptimiserState::operator()(OptimiserState* o) const {
    std::free(o->distance_precalcHL2);
    std::free(o);
}

WorkerState new_worker_state() {
    void* bytes = std::calloc(1, sizeof(OptimiserState));
    if (!bytes) allocation_failure(__LINE__, "OptimiserState");
    WorkerState state(new (bytes) OptimiserState);
    allocate_distance_table(*state);
    return state;
}

void set_distance_rows(const BlockInputs& in, OptimiserState& o, int rows) {
    allocate_distance_table(o);
    o.hl2_rows = rows;
    o.hl2_columns = (in.tim.largeur + 1 + kRowAlign - 1) / kRowAlign * kRowAlign;
    // Row 0 (entry 0, a slot without candidates) has no costs of its own: it reads
    // 0 in every block, as in a table fresh from calloc, whatever an earlier block
    // with other row counts left where it now lies.
    for (int j = 0; j < in.blk.lines(); ++j) std::fill_n(o.hl2_table_row(j, 0), o.hl2_columns, 0);
}

void set_entry_rows(const BlockInputs& in, OptimiserState& o, int entries) {
    set_distance_rows(in, o, entries + 1);
    for (int n = 0; n <= entries; ++n) o.hl2_cell_of[n] = n * o.hl2_columns;
}

// pixpal 1: without dithering a pixel costs D; otherwise D in one phase and a
// quarter in the other: phase 0 is the cheap one for a candidate darker than the
// target in the sum of its channels (overshoot above 0), phase 1 otherwise. With
// --refine the search works under D alone, the distance the refinement measures.
void distance_1pix1pal(const BlockInputs& in, OptimiserState& o) {
    if (in.cfg.verbose == 1) o.lines.puts("debug step 1dd ");
    Candidates cand;
    collect_candidates(in, o, cand);
    if (in.cfg.verbose == 1) o.lines.puts("debug step 1de ");
    const bool plain = in.cfg.dither == 1 || in.cfg.refine > 0;
    fill_table(in, o, cand, plain ? in.kernels->fill_plain : in.kernels->fill_phase);
}

// pixpal 2: the pair distance in both phases of every block line.
void distance_2pix2pal(const BlockInputs& in, OptimiserState& o) {
    Candidates cand;
    collect_candidates(in, o, cand);
    fill_table(in, o, cand, in.kernels->fill_plain);
}
