// Candidate colour pairs for the two-palette mode (pixpal 3): a slot shows one
// colour of each palette, so a candidate is a pair code (first colour code +
// second colour code * 4096). The lists start with one entry per pixel and grow by
// level neighbours and nearest/second levels, each added once per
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

int most_frequent_pair(const BlockInputs& in) {
    return code_of(clamp_level(in.stats.vecteurglobalbest[3]), clamp_level(in.stats.vecteurglobalbest[6]),
                   clamp_level(in.stats.vecteurglobalbest[9]));  // paired with black
}

int pixel_pair(const BlockInputs& in, int x, int y) {
    const int16_t* v = in.tgt.vecteurinit[x][y];
    return pair_code(colour_code(in.tgt, v[1], v[2], v[3]), colour_code(in.tgt, v[4], v[5], v[6]));
}

// Order of the growing steps: the global list first, since the slots look their
// pairs up in it; segments 0 and 1 keep their single entry.
template <typename Visit>
void for_each_growing_segment(const BlockInputs& in, Visit visit) {
    visit(in.tim.global_segment());
    for (int s = 2; s <= in.tim.limit + 1; ++s) visit(s);
}

void print_progress(const BlockInputs& in, OptimiserState& o, const char* step) {
    if (in.cfg.verbose == 1)
        o.lines.printf("\n %s color uniques y=%d nb=%d %2.3f seconds \n", step, o.hhhh, o.colors_unique_nb, o.duration);
}

// ---------------------------------------------------------------- code maps

// The map of segment s's first entries: the global list's own, or the one of the
// slot segment being built.
PairCodeCell* code_map(const BlockInputs& in, OptimiserState& o, int s) { return o.pair_first[s == in.tim.global_segment() ? 0 : 1]; }
int code_map_stamp(const BlockInputs& in, OptimiserState& o, int s) { return o.pair_map_stamp[s == in.tim.global_segment() ? 0 : 1]; }

// The cell of code w in segment s's map, or the free cell where it would go.
PairCodeCell& code_cell(const BlockInputs& in, OptimiserState& o, int s, int w) {
    PairCodeCell* map = code_map(in, o, s);
    const int stamp = code_map_stamp(in, o, s);
    unsigned cell = (static_cast<unsigned>(w) * 2654435761u >> 16) & (kPairMapCells - 1);
    while (map[cell].stamp == stamp && map[cell].code != w) cell = (cell + 1) & (kPairMapCells - 1);
    return map[cell];
}

// Entry index of the first entry of segment s holding w, or 0.
int find_code(const BlockInputs& in, OptimiserState& o, int s, int w) {
    const PairCodeCell& c = code_cell(in, o, s, w);
    return c.stamp == code_map_stamp(in, o, s) ? c.index : 0;
}

// Index of code w in the global list as it stands: live while the global list
// itself is being built, as last finished otherwise.
int global_index(const BlockInputs& in, OptimiserState& o, int w) { return find_code(in, o, in.tim.global_segment(), w); }

// An empty map for segment s. A fresh state's map is written once first, since
// its cells are read before they are written (see clear_lists).
void clear_code_map(const BlockInputs& in, OptimiserState& o, int s) {
    const int map = s == in.tim.global_segment() ? 0 : 1;
    if (o.pair_map_stamp[map] == 0) std::memset(o.pair_first[map], 0, sizeof o.pair_first[map]);
    ++o.pair_map_stamp[map];
}

void note_entry(const BlockInputs& in, OptimiserState& o, int s, int w, int k) {
    PairCodeCell& c = code_cell(in, o, s, w);
    if (c.stamp == code_map_stamp(in, o, s) && c.index != 0) return;
    c = {code_map_stamp(in, o, s), w, k};
}

void start_segment(const BlockInputs& in, OptimiserState& o, int s) {
    o.colors_unique_nb = 0;
    clear_code_map(in, o, s);
}

// The global list's map lasts from its building to the end of the block; a slot
// segment's is built again from its entries.
void resume_segment(const BlockInputs& in, OptimiserState& o, int s) {
    o.colors_unique_nb = o.tab_colors_unique[s][0].code;
    if (s == in.tim.global_segment()) return;
    clear_code_map(in, o, s);
    for (int k = 1; k <= o.colors_unique_nb; ++k) note_entry(in, o, s, o.tab_colors_unique[s][k].code, k);
}

void finish_segment(OptimiserState& o, int s) {
    o.tab_colors_unique[s][0].code = o.colors_unique_nb;
    o.unik_colors_segment_nb[s] = o.colors_unique_nb;
}

// Appends w as the next entry of segment s; returns its global index. For the
// global list itself that is the first entry holding w, the new one if w is new.
int append(const BlockInputs& in, OptimiserState& o, int s, int w) {
    const int k = ++o.colors_unique_nb;
    o.tab_colors_unique[s][k].code = w;
    o.tab_colors_unique[s][0].code = k;
    note_entry(in, o, s, w, k);
    const int g = global_index(in, o, w);
    o.tab_colors_unique[s][k].index = g;
    o.unik_colors_global_id[s][k] = w;
    o.unik_colors_id_segmenttotal[s][k] = g;
    return g;
}

// Takes the last entry of segment s back; w was new to the segment, so the map
// forgets it.
void drop_last(const BlockInputs& in, OptimiserState& o, int s, int w) {
    o.tab_colors_unique[s][0].code = --o.colors_unique_nb;
    code_cell(in, o, s, w).index = 0;
}

enum class Added { no, yes, missing };

// Adds w to segment s unless it is present or the list holds 2000 entries; a pair
// the global list lacks is dropped again and reported as missing.
Added add_if_new(const BlockInputs& in, OptimiserState& o, int s, int w) {
    if (o.colors_unique_nb >= kPairCap || find_code(in, o, s, w) != 0) return Added::no;
    if (append(in, o, s, w) != 0) return Added::yes;
    drop_last(in, o, s, w);
    return Added::missing;
}

// ---------------------------------------------------------------- missing pairs

void forget_missing(OptimiserState& o) {
    for (int i = 0; i < o.missing_reported_nb; ++i) o.missing_reported[o.missing_reported_cell[i]] = 0;
    o.missing_reported_nb = 0;
}

// Prints the missing-pair line once per code for the segment being extended.
void report_missing(OptimiserState& o, int w) {
    const unsigned mask = kMissingReportCells - 1;
    unsigned cell = (static_cast<unsigned>(w) * 2654435761u >> 9) & mask;
    while (o.missing_reported[cell] != 0) {
        if (o.missing_reported[cell] == w + 1) return;
        cell = (cell + 1) & mask;
    }
    o.missing_reported[cell] = w + 1;
    o.missing_reported_cell[o.missing_reported_nb++] = static_cast<int>(cell);
    o.lines.printf("f color not found on limit+2 dist_color=%d \n", w);
}

// ---------------------------------------------------------------- steps

// One entry per pixel of the global range and block line; the two columns past
// the line carry black and the most frequent colour.
void build_global_list(const BlockInputs& in, OptimiserState& o) {
    const int g = in.tim.global_segment();
    start_segment(in, o, g);
    for_each_block_line(in, o, [&] {
        for (int x = in.tim.span_first(g); x <= in.tim.span_end(g) + 1; ++x) {
            int w = 0;
            if (x == in.tim.largeur + 2) w = most_frequent_pair(in);
            if (x <= in.tim.largeur) w = pixel_pair(in, x, o.hhh3);
            append(in, o, g, w);
        }
    });
    finish_segment(o, g);
    print_progress(in, o, "v");
}

// Segments 0 and 1 hold black and the most frequent colour. With only this
// block's rows examined their code is never found, so they get it in every block.
void build_fixed_segments(const BlockInputs& in, OptimiserState& o) {
    const int codes[] = {0, most_frequent_pair(in)};
    for (int s = 0; s <= 1; ++s) {
        start_segment(in, o, s);
        o.vecteurfinal[s][12] = append(in, o, s, codes[s]);
        finish_segment(o, s);
    }
    print_progress(in, o, "w");
}

void build_slot_lists(const BlockInputs& in, OptimiserState& o) {
    for (int s = 2; s <= in.tim.limit + 1; ++s) {
        start_segment(in, o, s);
        for_each_block_line(in, o, [&] {
            for (int x = in.tim.span_first(s); x < in.tim.span_end(s); ++x) append(in, o, s, pixel_pair(in, x, o.hhh3));
        });
        finish_segment(o, s);
    }
    print_progress(in, o, "x");
}

// Pairs one level darker or lighter in either colour, around every entry.
void add_level_neighbours(const BlockInputs& in, OptimiserState& o) {
    for_each_growing_segment(in, [&](int s) {
        resume_segment(in, o, s);
        forget_missing(o);
        const int n = o.colors_unique_nb;
        for (int k = 1; k <= n; ++k) {
            int levels[kPairLevels];
            split_pair(o.tab_colors_unique[s][k].code, levels);
            for (const Offset& off : kNeighbourOffsets) {
                int moved[kPairLevels];
                for (int i = 0; i < kPairLevels; ++i) moved[i] = clamp_level(levels[i] + (i < 3 ? off.first : off.second));
                const int w = join_pair(moved);
                if (add_if_new(in, o, s, w) == Added::missing) report_missing(o, w);
            }
        }
        finish_segment(o, s);
    });
}

// The pixel's nearest and second levels, as a pair in both orders. The channel
// arrays are 0-based, so pixel x is read at column x - 1.
void add_second_levels(const BlockInputs& in, OptimiserState& o) {
    if (in.cfg.verbose == 1) o.lines.puts("debug step 1dg ");
    for_each_growing_segment(in, [&](int s) {
        resume_segment(in, o, s);
        for_each_block_line(in, o, [&] {
            const int y = o.hhh3;
            for (int x = in.tim.span_first(s); x < in.tim.span_end(s); ++x) {
                const LevelPair r = nearest_and_second_level(in, in.tgt.paletteOriginaleR[x - 1][y]);
                const LevelPair g = nearest_and_second_level(in, in.tgt.paletteOriginaleV[x - 1][y]);
                const LevelPair b = nearest_and_second_level(in, in.tgt.paletteOriginaleB[x - 1][y]);
                const int c1 = code_of(r.nearest, g.nearest, b.nearest);
                const int c2 = code_of(r.second, g.second, b.second);
                add_if_new(in, o, s, pair_code(c1, c2));
                add_if_new(in, o, s, pair_code(c2, c1));
            }
        });
        finish_segment(o, s);
    });
}

// The first two lines show the count as the block before left it, before the
// global list starts again from none.
void print_first_lines(const BlockInputs& in, OptimiserState& o) {
    if (in.cfg.verbose != 1) return;
    const std::string left = o.lines.left_count_text(o.colors_unique_nb);
    for (const char* step : {"u", "t"})
        o.lines.printf("\n %s color uniques y=%d nb=%s %2.3f seconds \n", step, o.hhhh, left.c_str(), o.duration);
}

}  // namespace

void build_candidate_pairs(const BlockInputs& in, OptimiserState& o) {
    print_first_lines(in, o);
    const int t0 = clock_ms();
    build_global_list(in, o);
    build_fixed_segments(in, o);
    build_slot_lists(in, o);
    o.lines.printf("bE y=%d paletteFinale[8]=%d \n", o.hhhh, in.tim.paletteFinale[8]);
    if (in.tgt.bis_method == 0 && in.cfg.dither != 1 && in.cfg.dither != 4) {
        add_level_neighbours(in, o);
        add_second_levels(in, o);
    }
    print_progress(in, o, "yy");
    o.timer[8] += (clock_ms() - t0) / 1000.0;

    print_progress(in, o, "zz");
    const int t1 = clock_ms();
    distance_1pix2pal(in, o);
    o.timer[9] += (clock_ms() - t1) / 1000.0;
    print_progress(in, o, "zz");
    if (in.cfg.verbose == 1) {
        o.lines.printf("distance_precalc y=%d %2.3f seconds \n", o.hhhh, o.duration);
        o.lines.puts("debug step 1e ");
    }
}
