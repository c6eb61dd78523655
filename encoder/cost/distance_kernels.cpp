// Distance kernels of the one-palette modes and the phase-cost table's storage.
#include <cstdio>
#include <cstdlib>

#include "cost.h"

namespace {

// A candidate's two colours on the 0..255 scale.
struct Expanded {
    int r1, g1, b1, r2, g2, b2;
};

int global_entries() { return st->unik_colors_segment_nb[limit + 2]; }

// The global list repeats a code once per pixel: each distinct code is decoded
// (levels times the colour step) and costed once per pixel.
struct Candidates {
    Expanded distinct[kCodes];
    int distinct_nb = 0;
    int entries = 0;                   // of the global list
    int of_entry[kGlobalEntries + 1];  // entry -> its distinct code
};

// Decodes the global list's distinct codes and sizes the table's rows for it.
void collect_candidates(Candidates& c) {
    c.entries = global_entries();
    set_distance_rows(c.entries);
    int seen[kCodes];
    for (int& v : seen) v = -1;
    for (int n = 1; n <= c.entries; ++n) {
        int code = st->unik_colors_global_id[limit + 2][n];
        if (seen[code] < 0) {
            seen[code] = c.distinct_nb;
            int v[6];
            candidate_colours(code, v);
            c.distinct[c.distinct_nb++] = {v[0], v[1], v[2], v[3], v[4], v[5]};
        }
        c.of_entry[n] = seen[code];
    }
}

// Copies the two phase cells of every distinct code to the entries that hold it.
void scatter_cells(int* row, const Candidates& c, const int* phase0, const int* phase1) {
    for (int n = 1; n <= c.entries; ++n) {
        row[2 * n] = phase0[c.of_entry[n]];
        row[2 * n + 1] = phase1[c.of_entry[n]];
    }
}

struct PairCost {
    int distance;   // both colours' weighted errors
    int overshoot;  // how much more the second colour overshoots its target than the first
};

PairCost pair_cost(const Expanded& c, const int* target) {
    int dr1 = c.r1 - target[1], dg1 = c.g1 - target[2], db1 = c.b1 - target[3];
    int dr2 = c.r2 - target[4], dg2 = c.g2 - target[5], db2 = c.b2 - target[6];
    return {weighted_error(dr1, dg1, db1) + weighted_error(dr2, dg2, db2), dr2 + dg2 + db2 - dr1 - dg1 - db1};
}

// Runs fill(row, target) for every block line j and column x, x outermost.
template <typename Fill>
void for_each_block_pixel(Fill fill) {
    for (int x = 1; x <= largeur; ++x)
        for (int j = 0; j < block_lines(); ++j)
            fill(&st->hl2(j, x, 0), vecteurinit[x][block_picture_line(j)]);
}

}  // namespace

void candidate_colours(int code, int* rgb_rgb) {
    for (int c = 0; c < kChannels; ++c) rgb_rgb[c] = code_level(code, c) * nbbitsroundint;
}

void set_slot_colours(int s, int index) {
    candidate_colours(index > 0 ? st->unik_colors_global_id[limit + 2][index] : 0, &st->vecteurfinal[s][1]);
}

void allocate_distance_table() {
    if (st->distance_precalcHL2) return;
    // calloc: the pages a small list never reaches cost nothing.
    size_t cells = static_cast<size_t>(kBlockLines) * kEvalColumns * kMaxRowCells;
    st->distance_precalcHL2 = static_cast<int*>(std::calloc(cells, sizeof(int)));
    if (!st->distance_precalcHL2) allocation_failure(__LINE__, "distance_precalcHL2");
}

void set_distance_rows(int entries) {
    allocate_distance_table();
    st->hl2_row = 2 * (entries + 1);
}

// pixpal 1: without dithering both phases cost D; otherwise the phase that the
// candidate's overshoot favours costs a quarter.
void distance_1pix1pal() {
    if (verbose == 1) {
        puts("debug step 1dd ");
        fflush(stdout);
    }
    Candidates cand;
    collect_candidates(cand);
    if (verbose == 1) puts("debug step 1de ");
    const bool plain = dither == 1;
    int phase0[kCodes], phase1[kCodes];
    for_each_block_pixel([&](int* row, const int* target) {
        for (int u = 0; u < cand.distinct_nb; ++u) {
            PairCost c = pair_cost(cand.distinct[u], target);
            int quarter = c.distance >> 2;
            phase0[u] = plain || c.overshoot <= 0 ? c.distance : quarter;
            phase1[u] = !plain && c.overshoot <= 0 ? quarter : c.distance;
        }
        scatter_cells(row, cand, phase0, phase1);
    });
}

// pixpal 2: the pair distance in both phase cells of every block line.
void distance_2pix2pal() {
    Candidates cand;
    collect_candidates(cand);
    int cells[kCodes];
    for_each_block_pixel([&](int* row, const int* target) {
        for (int u = 0; u < cand.distinct_nb; ++u) cells[u] = pair_cost(cand.distinct[u], target).distance;
        scatter_cells(row, cand, cells, cells);
    });
}
