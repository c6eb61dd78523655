// Candidate colours of every segment when a slot shows one Atari colour
// (pixpal 1 and 2): one entry per pixel of the segment's range and block line,
// then the nearest and second-nearest levels of each pixel, then midpoints.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../worker_output.h"
#include "../cost/cost.h"
#include "optimiser.h"
#include "segments.h"

namespace {

constexpr int kMidpointCap = 2000;
constexpr int kClearedEntries = kCandidateCap + 1;  // entries 0 .. 4000 are reset per block
constexpr int kUnsetCode = -459;                    // marks an entry that was never filled

// Nearest level of an 8-bit value: the double quotient rounded in single
// precision, halves away from zero.
long nearest_level(int v) { return lroundf(static_cast<float>(v / nbbitsround)); }

int most_frequent_code() {
    return code_of(vecteurglobalbest[3], vecteurglobalbest[6], vecteurglobalbest[9]);
}

// Visits the segments with the global list first: the others look their entries up in it.
template <typename Visit>
void for_each_segment(Visit visit) {
    visit(global_segment());
    for (int s = 0; s <= limit + 1; ++s) visit(s);
}

// Columns of a segment; the global list's two extra columns carry black and the
// most frequent colour.
int range_last(int s) {
    int last = span_end(s) - 1;
    return s == global_segment() ? last + 2 : last;
}

// Resets the lists to "no entry": counts to 0, entries to -1 / -459. The first
// block on a state clears everything; later ones reset only what the block before
// wrote, which gives the same lists, since every write to them goes through
// count_code and store_entry, which note what they touch.
void clear_lists() {
    OptimiserState& o = *st;
    for (int s = 0; s <= global_segment(); ++s) {
        int last = o.lists_cleared ? o.unik_colors_written[s] : kClearedEntries - 1;
        for (int k = 0; k <= last; ++k) {
            o.unik_colors_id_segmenttotal[s][k] = -1;
            o.unik_colors_global_id[s][k] = kUnsetCode;
        }
        o.unik_colors_written[s] = 0;
        if (!o.lists_cleared) {
            std::memset(o.unik_colors_freq[s], 0, sizeof o.unik_colors_freq[s]);
            std::memset(o.unik_colors_segment_id[s], 0, sizeof o.unik_colors_segment_id[s]);
        }
    }
    if (o.lists_cleared) {
        for (int i = 0; i < o.counted_nb; ++i) {
            int s = o.counted[i] / kCodes, w = o.counted[i] % kCodes;
            o.unik_colors_freq[s][w] = 0;
            o.unik_colors_segment_id[s][w] = 0;
        }
    }
    o.counted_nb = 0;
    o.lists_cleared = true;
}

void count_code(int s, int w) {
    OptimiserState& o = *st;
    if (o.unik_colors_freq[s][w] == 0) o.counted[o.counted_nb++] = s * kCodes + w;
    ++o.unik_colors_freq[s][w];
}

// Stores code w as the next entry of segment s with its index in the global list.
void store_entry(int s, int w) {
    OptimiserState& o = *st;
    int k = ++o.colors_unique_nb;
    if (k > o.unik_colors_written[s]) o.unik_colors_written[s] = k;
    o.unik_colors_global_id[s][k] = w;
    o.unik_colors_segment_id[s][w] = k;
    o.unik_colors_id_segmenttotal[s][k] = o.unik_colors_segment_id[global_segment()][w];
}

void append(int s, int w) {
    if (st->colors_unique_nb >= kCandidateCap) return;
    count_code(s, w);
    store_entry(s, w);
}

// Adds w once per segment; returns false when it was present or the cap is reached.
bool add_if_new(int s, int w, int cap) {
    if (st->unik_colors_freq[s][w] != 0 || st->colors_unique_nb >= cap) return false;
    count_code(s, w);
    store_entry(s, w);
    return true;
}

// Codes of the block's pixels, worked out once for all segments: the entry code
// from the target colour, and the nearest and second levels of the picture's own
// colour (0-based channel arrays, so column x - 1). Columns largeur+1 and
// largeur+2 are the global list's extra columns.
struct PixelCodes {
    int entry[kBlockLines][kColumns + 2];
    int nearest[kBlockLines][kColumns + 2];
    int second[kBlockLines][kColumns + 2];
};

void work_out_pixel_codes(PixelCodes& pc) {
    for (int j = 0; j < block_lines(); ++j) {
        const int y = block_picture_line(j);
        for (int x = 1; x <= largeur + 2; ++x) {
            if (x <= largeur) {
                const int* v = vecteurinit[x][y];
                pc.entry[j][x] = code_of(clamp_level(nearest_level(v[1])), clamp_level(nearest_level(v[2])),
                                         clamp_level(nearest_level(v[3])));
            } else {
                pc.entry[j][x] = x == largeur + 1 ? 0 : most_frequent_code();
            }
            LevelPair r = nearest_and_second_level(paletteOriginaleR[x - 1][y]);
            LevelPair g = nearest_and_second_level(paletteOriginaleV[x - 1][y]);
            LevelPair b = nearest_and_second_level(paletteOriginaleB[x - 1][y]);
            pc.nearest[j][x] = code_of(r.nearest, g.nearest, b.nearest);
            pc.second[j][x] = code_of(r.second, g.second, b.second);
        }
    }
}

int block_line() { return st->hhh2 - hhh_minus; }

void add_pixel_entries(const PixelCodes& pc) {
    OptimiserState& o = *st;
    for_each_segment([&](int s) {
        o.colors_unique_nb = 0;
        for_each_block_line([&] {
            const int* entry = pc.entry[block_line()];
            for (int x = span_first(s); x <= range_last(s); ++x)
                append(s, s == 0 ? 0 : (s == 1 ? most_frequent_code() : entry[x]));
            o.unik_colors_segment_nb[s] = o.colors_unique_nb;
            if (verbose == 1) {
                worker_puts("debug step 3 ");
                worker_printf("add color uniques y=%d nb=%d %d \n", o.hhhh, o.colors_unique_nb, s);
            }
        });
    });
}

void print_new_color_uniques() {
    if (verbose != 1) return;
    for_each_segment([](int s) {
        for_each_block_line([&] { worker_printf("new color uniques y=%d nb=%d %d \n", st->hhhh, st->colors_unique_nb, s); });
    });
}

void decode_lists() {
    OptimiserState& o = *st;
    for (int s = 0; s <= global_segment(); ++s) {
        for (int k = 1; k <= o.unik_colors_segment_nb[s]; ++k) {
            int w = o.unik_colors_global_id[s][k];
            for (int c = 0; c < 3; ++c) o.tab_colors_unique_plans[s][k][3 - c] = code_level(w, c);
        }
    }
}

// A code missing from the global list has no cost column, so its entry is taken
// back (the code stays marked as seen).
void add_known_code(int s, int w) {
    int before = st->colors_unique_nb;
    if (add_if_new(s, w, kCandidateCap) && st->unik_colors_id_segmenttotal[s][st->colors_unique_nb] <= 0)
        st->colors_unique_nb = before;
}

void add_second_levels(const PixelCodes& pc) {
    OptimiserState& o = *st;
    for_each_segment([&](int s) {
        o.colors_unique_nb = o.unik_colors_segment_nb[s];
        for_each_block_line([&] {
            const int* nearest = pc.nearest[block_line()];
            const int* second = pc.second[block_line()];
            for (int x = span_first(s); x <= range_last(s); ++x) {
                add_known_code(s, nearest[x]);
                add_known_code(s, second[x]);
            }
        });
        o.unik_colors_segment_nb[s] = o.colors_unique_nb;
    });
}

int midpoint_level(int a, int b) { return static_cast<int>(lroundf(static_cast<float>((a + b) * 0.5))); }

// Midpoints of close colours among the entries present before the step; they
// keep their global index even when it is 0.
void add_midpoints(long threshold) {
    OptimiserState& o = *st;
    for_each_segment([&](int s) {
        int n = o.unik_colors_segment_nb[s];
        o.colors_unique_nb = n;
        for (int k = 1; k <= n; ++k) {
            const int* pk = o.tab_colors_unique_plans[s][k];
            for (int l = 1; l <= n; ++l) {
                const int* pl = o.tab_colors_unique_plans[s][l];
                int d = std::abs(pl[3] - pk[3]) + std::abs(pl[2] - pk[2]) + std::abs(pl[1] - pk[1]);
                if (d > threshold || d < 2) continue;
                if (o.unik_colors_global_id[s][l] == o.unik_colors_global_id[s][k]) continue;
                if (o.colors_unique_nb >= kMidpointCap) continue;
                int m = code_of(midpoint_level(pk[3], pl[3]), midpoint_level(pk[2], pl[2]),
                                midpoint_level(pk[1], pl[1]));
                add_if_new(s, m, kMidpointCap);
            }
        }
        o.unik_colors_segment_nb[s] = o.colors_unique_nb;
        worker_printf("debug add unik_colors_segment_nb[%d]=%d \n", s, o.colors_unique_nb);
    });
}

void run_kernel() {
    int t0 = clock_ms();
    if (pixpal == 1) distance_1pix1pal();
    if (pixpal == 2) distance_2pix2pal();
    st->timer10 += (clock_ms() - t0) / 1000.0;
}

}  // namespace

void build_candidates_one_palette() {
    int t0 = clock_ms();
    clear_lists();
    int t1 = clock_ms();
    st->timer7 += (t1 - t0) / 1000.0;

    PixelCodes pixel_codes;
    work_out_pixel_codes(pixel_codes);
    add_pixel_entries(pixel_codes);
    print_new_color_uniques();
    // The decoded levels feed only the midpoint step, which decodes the lists itself.
    if (verbose == 1)
        worker_printf("vv color uniques y=%d nb=%d %2.3f seconds \n", st->hhhh, st->colors_unique_nb, st->duration);
    add_second_levels(pixel_codes);
    if (verbose == 1)
        worker_printf("vvv color uniques y=%d nb=%d %2.3f seconds \n", st->hhhh, st->colors_unique_nb, st->duration);
    if (verbose == 1) worker_puts("debug step 1 ");
    // Dormant: no option sets addcolors, so dist_newcolor is 0 and the threshold 0.
    long threshold = lroundf(static_cast<float>(dist_newcolor * 0.5));
    if (threshold >= 2) {
        if (verbose == 1) worker_puts("debug step 1b ");
        decode_lists();
        add_midpoints(threshold);
    }
    st->timer8 += (clock_ms() - t1) / 1000.0;

    if (verbose == 1) worker_puts("debug step 1c ");
    run_kernel();
    if (verbose == 1) {
        worker_puts("debug step 1df ");
        worker_puts("debug step 1b ");
    }
}
