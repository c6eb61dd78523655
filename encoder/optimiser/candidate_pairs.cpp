// Candidate colour pairs for the two-palette mode (pixpal 3): a slot shows one
// colour of each palette, so a candidate is a pair code (first colour code +
// second colour code * 4096). The lists start with one entry per pixel and grow by
// level neighbours, nearest/second levels and midpoints, each added once per
// segment as a map from code to its first entry decides.
//
// A map's cells from earlier segments or blocks carry an older stamp and read as
// free, so stale entry indices never leak into a block. A pair missing from the
// global list has no cost cells, so it is taken back as soon as it is appended.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../worker_output.h"
#include "../cost/cost.h"
#include "../prep/prep.h"
#include "optimiser.h"
#include "segments.h"

namespace {

constexpr int kSecondColour = 4096;  // pair code = first + second * 4096
constexpr int kPairLevels = 6;       // red, green, blue of the first, then of the second colour

struct Offset {
    int first, second;
};
// Level neighbours tried around every entry, in this order.
constexpr Offset kNeighbourOffsets[] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};

int pair_code(int first, int second) { return first + second * kSecondColour; }

void split_pair(int w, int levels[kPairLevels]) {
    for (int i = 0; i < kPairLevels; ++i) levels[i] = code_level(w, i);
}

int join_pair(const int levels[kPairLevels]) {
    return pair_code(code_of(levels[0], levels[1], levels[2]), code_of(levels[3], levels[4], levels[5]));
}

int most_frequent_pair() {
    return code_of(clamp_level(vecteurglobalbest[3]), clamp_level(vecteurglobalbest[6]),
                   clamp_level(vecteurglobalbest[9]));  // paired with black
}

int pixel_pair(int x, int y) {
    const int* v = vecteurinit[x][y];
    return pair_code(colour_code(v[1], v[2], v[3]), colour_code(v[4], v[5], v[6]));
}

// Order of the growing steps: the global list first, since the slots look their
// pairs up in it; segments 0 and 1 keep their single entry.
template <typename Visit>
void for_each_growing_segment(Visit visit) {
    visit(global_segment());
    for (int s = 2; s <= limit + 1; ++s) visit(s);
}

void print_progress(const char* step) {
    if (verbose == 1)
        worker_printf("\n %s color uniques y=%d nb=%d %2.3f seconds \n", step, st->hhhh, st->colors_unique_nb, st->duration);
}

// ---------------------------------------------------------------- code maps

// The map of segment s's first entries: the global list's own, or the one of the
// slot segment being built.
PairCodeCell* code_map(int s) { return st->pair_first[s == global_segment() ? 0 : 1]; }
int code_map_stamp(int s) { return st->pair_map_stamp[s == global_segment() ? 0 : 1]; }

// The cell of code w in segment s's map, or the free cell where it would go.
PairCodeCell& code_cell(int s, int w) {
    PairCodeCell* map = code_map(s);
    const int stamp = code_map_stamp(s);
    unsigned cell = (static_cast<unsigned>(w) * 2654435761u >> 16) & (kPairMapCells - 1);
    while (map[cell].stamp == stamp && map[cell].code != w) cell = (cell + 1) & (kPairMapCells - 1);
    return map[cell];
}

// Entry index of the first entry of segment s holding w, or 0.
int find_code(int s, int w) {
    const PairCodeCell& c = code_cell(s, w);
    return c.stamp == code_map_stamp(s) ? c.index : 0;
}

// Index of code w in the global list as it stands: live while the global list
// itself is being built, as last finished otherwise.
int global_index(int w) { return find_code(global_segment(), w); }

// An empty map for segment s.
void clear_code_map(int s) { ++st->pair_map_stamp[s == global_segment() ? 0 : 1]; }

void note_entry(int s, int w, int k) {
    PairCodeCell& c = code_cell(s, w);
    if (c.stamp == code_map_stamp(s) && c.index != 0) return;
    c = {code_map_stamp(s), w, k};
}

void start_segment(int s) {
    st->colors_unique_nb = 0;
    clear_code_map(s);
}

// The global list's map lasts from its building to the end of the block; a slot
// segment's is built again from its entries.
void resume_segment(int s) {
    st->colors_unique_nb = st->tab_colors_unique[s][0].code;
    if (s == global_segment()) return;
    clear_code_map(s);
    for (int k = 1; k <= st->colors_unique_nb; ++k) note_entry(s, st->tab_colors_unique[s][k].code, k);
}

void finish_segment(int s) {
    st->tab_colors_unique[s][0].code = st->colors_unique_nb;
    st->unik_colors_segment_nb[s] = st->colors_unique_nb;
}

// Appends w as the next entry of segment s; returns its global index. For the
// global list itself that is the first entry holding w, the new one if w is new.
int append(int s, int w) {
    OptimiserState& o = *st;
    const int k = ++o.colors_unique_nb;
    o.tab_colors_unique[s][k].code = w;
    o.tab_colors_unique[s][0].code = k;
    note_entry(s, w, k);
    const int g = global_index(w);
    o.tab_colors_unique[s][k].index = g;
    o.unik_colors_global_id[s][k] = w;
    o.unik_colors_id_segmenttotal[s][k] = g;
    return g;
}

// Takes the last entry of segment s back; w was new to the segment, so the map
// forgets it.
void drop_last(int s, int w) {
    st->tab_colors_unique[s][0].code = --st->colors_unique_nb;
    code_cell(s, w).index = 0;
}

enum class Added { no, yes, missing };

// Adds w to segment s unless it is present or the list holds 2000 entries; a pair
// the global list lacks is dropped again and reported as missing.
Added add_if_new(int s, int w) {
    if (st->colors_unique_nb >= kPairCap || find_code(s, w) != 0) return Added::no;
    if (append(s, w) != 0) return Added::yes;
    drop_last(s, w);
    return Added::missing;
}

// ---------------------------------------------------------------- missing pairs

void forget_missing() {
    OptimiserState& o = *st;
    for (int i = 0; i < o.missing_reported_nb; ++i) o.missing_reported[o.missing_reported_cell[i]] = 0;
    o.missing_reported_nb = 0;
}

// Prints the missing-pair line once per code for the segment being extended.
void report_missing(int w) {
    OptimiserState& o = *st;
    const unsigned mask = kMissingReportCells - 1;
    unsigned cell = (static_cast<unsigned>(w) * 2654435761u >> 9) & mask;
    while (o.missing_reported[cell] != 0) {
        if (o.missing_reported[cell] == w + 1) return;
        cell = (cell + 1) & mask;
    }
    o.missing_reported[cell] = w + 1;
    o.missing_reported_cell[o.missing_reported_nb++] = static_cast<int>(cell);
    worker_printf("f color not found on limit+2 dist_color=%d \n", w);
}

// ---------------------------------------------------------------- steps

// One entry per pixel of the global range and block line; the two columns past
// the line carry black and the most frequent colour.
void build_global_list() {
    const int g = global_segment();
    start_segment(g);
    for_each_block_line([&] {
        for (int x = span_first(g); x <= span_end(g) + 1; ++x) {
            int w = 0;
            if (x == largeur + 2) w = most_frequent_pair();
            if (x <= largeur) w = pixel_pair(x, st->hhh3);
            append(g, w);
        }
    });
    finish_segment(g);
    print_progress("v");
}

// Segments 0 and 1 hold black and the most frequent colour. With only this
// block's rows examined their code is never found, so they get it in every block.
void build_fixed_segments() {
    const int codes[] = {0, most_frequent_pair()};
    for (int s = 0; s <= 1; ++s) {
        start_segment(s);
        st->vecteurfinal[s][12] = append(s, codes[s]);
        finish_segment(s);
    }
    print_progress("w");
}

void build_slot_lists() {
    for (int s = 2; s <= limit + 1; ++s) {
        start_segment(s);
        for_each_block_line([&] {
            for (int x = span_first(s); x < span_end(s); ++x) append(s, pixel_pair(x, st->hhh3));
        });
        finish_segment(s);
    }
    print_progress("x");
}

// Pairs one level darker or lighter in either colour, around every entry.
void add_level_neighbours() {
    for_each_growing_segment([](int s) {
        resume_segment(s);
        forget_missing();
        const int n = st->colors_unique_nb;
        for (int k = 1; k <= n; ++k) {
            int levels[kPairLevels];
            split_pair(st->tab_colors_unique[s][k].code, levels);
            for (const Offset& off : kNeighbourOffsets) {
                int moved[kPairLevels];
                for (int i = 0; i < kPairLevels; ++i) moved[i] = clamp_level(levels[i] + (i < 3 ? off.first : off.second));
                const int w = join_pair(moved);
                if (add_if_new(s, w) == Added::missing) report_missing(w);
            }
        }
        finish_segment(s);
    });
}

// The pixel's nearest and second levels, as a pair in both orders. The channel
// arrays are 0-based, so pixel x is read at column x - 1.
void add_second_levels() {
    if (verbose == 1) worker_puts("debug step 1dg ");
    for_each_growing_segment([](int s) {
        resume_segment(s);
        for_each_block_line([&] {
            const int y = st->hhh3;
            for (int x = span_first(s); x < span_end(s); ++x) {
                const LevelPair r = nearest_and_second_level(paletteOriginaleR[x - 1][y]);
                const LevelPair g = nearest_and_second_level(paletteOriginaleV[x - 1][y]);
                const LevelPair b = nearest_and_second_level(paletteOriginaleB[x - 1][y]);
                const int c1 = code_of(r.nearest, g.nearest, b.nearest);
                const int c2 = code_of(r.second, g.second, b.second);
                add_if_new(s, pair_code(c1, c2));
                add_if_new(s, pair_code(c2, c1));
            }
        });
        finish_segment(s);
    });
}

// Midpoints of close pairs; the entries added here take part as k too.
void add_midpoints() {
    for_each_growing_segment([](int s) {
        resume_segment(s);
        const int n = st->colors_unique_nb;
        for (int k = 1; k <= st->colors_unique_nb; ++k) {
            for (int l = 1; l <= n; ++l) {
                const int wk = st->tab_colors_unique[s][k].code;
                const int wl = st->tab_colors_unique[s][l].code;
                int lk[kPairLevels], ll[kPairLevels], mid[kPairLevels];
                split_pair(wk, lk);
                split_pair(wl, ll);
                int d = 0;
                for (int i = 0; i < kPairLevels; ++i) d += std::abs(ll[i] - lk[i]);
                if (d > dist_newcolor || d < 2 || wk == wl) continue;
                for (int i = 0; i < kPairLevels; ++i)
                    mid[i] = static_cast<int>(lroundf(static_cast<float>((lk[i] + ll[i]) * 0.5)));
                add_if_new(s, join_pair(mid));
            }
        }
        finish_segment(s);
    });
    print_progress("z");
}

// The first two lines show the count as the block before left it, before the
// global list starts again from none.
void print_first_lines() {
    if (verbose != 1) return;
    const std::string left = left_count_text(st->colors_unique_nb);
    for (const char* step : {"u", "t"})
        worker_printf("\n %s color uniques y=%d nb=%s %2.3f seconds \n", step, st->hhhh, left.c_str(), st->duration);
}

}  // namespace

void build_candidate_pairs() {
    print_first_lines();
    const int t0 = clock_ms();
    build_global_list();
    build_fixed_segments();
    build_slot_lists();
    worker_printf("bE y=%d paletteFinale[8]=%d \n", st->hhhh, paletteFinale[8]);
    if (bis_method == 0 && dither != 1 && dither != 4) {
        add_level_neighbours();
        add_second_levels();
    }
    print_progress("yy");
    if (dist_newcolor >= 2) add_midpoints();  // dormant: no option sets addcolors, so dist_newcolor is 0
    st->timer9 += (clock_ms() - t0) / 1000.0;

    print_progress("zz");
    const int t1 = clock_ms();
    distance_1pix2pal();
    st->timer10 += (clock_ms() - t1) / 1000.0;
    print_progress("zz");
    if (verbose == 1) {
        worker_printf("distance_precalc y=%d %2.3f seconds \n", st->hhhh, st->duration);
        worker_puts("debug step 1e ");
    }
}
