// Candidate colours of every segment when a slot shows one Atari colour
// (pixpal 1 and 2): one entry per pixel of the segment's range and block line,
// then the nearest and second-nearest levels of each pixel.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../cost/cost.h"
#include "optimiser.h"
#include "segments.h"

namespace {

constexpr int kUnsetCode = -459;  // marks an entry cleared since it was filled

// Nearest level of an 8-bit value: the double quotient rounded in single
// precision, halves away from zero.
long nearest_level(const BlockInputs& in, int v) { return lroundf(static_cast<float>(v / in.tgt.nbbitsround)); }

int most_frequent_code(const BlockInputs& in) {
    return code_of(in.stats.vecteurglobalbest[3], in.stats.vecteurglobalbest[6], in.stats.vecteurglobalbest[9]);
}

// Visits the segments with the global list first: the others look their entries up in it.
template <typename Visit>
void for_each_segment(const BlockInputs& in, Visit visit) {
    visit(in.tim.global_segment());
    for (int s = 0; s <= in.tim.limit + 1; ++s) visit(s);
}

// Columns of a segment; the global list's two extra columns carry black and the
// most frequent colour.
int range_last(const BlockInputs& in, int s) {
    int last = in.tim.span_end(s) - 1;
    return s == in.tim.global_segment() ? last + 2 : last;
}

// Resets the lists to "no entry": counts to 0, entries to -1 / -459, as far as
// the block before wrote them (every write to them goes through count_code and
// store_entry, which note what they touch). No block reads an entry it did not
// write itself, so the entries of a fresh state, zeroed, need no clearing. The
// counts are read before they are written, though, so the first block writes its
// segments' counts once: a page read first maps the system's shared zero page, and
// writing it afterwards makes the system flush that mapping on every CPU that runs
// a thread of the process.
void clear_lists(const BlockInputs& in, OptimiserState& o) {
    for (int s = 0; s <= in.tim.global_segment(); ++s) {
        for (int k = 0; k <= o.unik_colors_written[s]; ++k) {
            o.unik_colors_id_segmenttotal[s][k] = -1;
            o.unik_colors_global_id[s][k] = kUnsetCode;
        }
        o.unik_colors_written[s] = 0;
        if (!o.counts_written) std::memset(o.unik_colors_freq[s], 0, sizeof o.unik_colors_freq[s]);
    }
    if (!o.counts_written) std::memset(o.unik_colors_segment_id, 0, sizeof o.unik_colors_segment_id);
    o.counts_written = true;
    for (int i = 0; i < o.counted_nb; ++i) {
        int s = o.counted[i] / kCodes, w = o.counted[i] % kCodes;
        o.unik_colors_freq[s][w] = 0;
        if (s == in.tim.global_segment()) o.unik_colors_segment_id[w] = 0;
    }
    o.counted_nb = 0;
}

void count_code(OptimiserState& o, int s, int w) {
    uint8_t& count = o.unik_colors_freq[s][w];
    if (count == 0) o.counted[o.counted_nb++] = s * kCodes + w;
    if (count < kMostCount) ++count;
}

// Stores code w as the next entry of segment s with its index in the global list.
void store_entry(const BlockInputs& in, OptimiserState& o, int s, int w) {
    int k = ++o.colors_unique_nb;
    if (k > o.unik_colors_written[s]) o.unik_colors_written[s] = k;
    o.unik_colors_global_id[s][k] = w;
    if (s == in.tim.global_segment()) o.unik_colors_segment_id[w] = static_cast<int16_t>(k);
    o.unik_colors_id_segmenttotal[s][k] = o.unik_colors_segment_id[w];
}

void append(const BlockInputs& in, OptimiserState& o, int s, int w) {
    if (o.colors_unique_nb >= kCandidateCap) return;
    count_code(o, s, w);
    store_entry(in, o, s, w);
}

// Adds w once per segment; returns false when it was present or the cap is reached.
bool add_if_new(const BlockInputs& in, OptimiserState& o, int s, int w) {
    if (o.unik_colors_freq[s][w] != 0 || o.colors_unique_nb >= kCandidateCap) return false;
    count_code(o, s, w);
    store_entry(in, o, s, w);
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

void work_out_pixel_codes(const BlockInputs& in, const OptimiserState& o, PixelCodes& pc) {
    for (int j = 0; j < in.blk.lines(); ++j) {
        const int y = block_picture_line(in.blk, o, j);
        for (int x = 1; x <= in.tim.largeur + 2; ++x) {
            if (x <= in.tim.largeur) {
                const int16_t* v = in.tgt.vecteurinit[x][y];
                pc.entry[j][x] = code_of(clamp_level(nearest_level(in, v[1])), clamp_level(nearest_level(in, v[2])),
                                         clamp_level(nearest_level(in, v[3])));
            } else {
                pc.entry[j][x] = x == in.tim.largeur + 1 ? 0 : most_frequent_code(in);
            }
            LevelPair r = nearest_and_second_level(in, in.tgt.paletteOriginaleR[x - 1][y]);
            LevelPair g = nearest_and_second_level(in, in.tgt.paletteOriginaleV[x - 1][y]);
            LevelPair b = nearest_and_second_level(in, in.tgt.paletteOriginaleB[x - 1][y]);
            pc.nearest[j][x] = code_of(r.nearest, g.nearest, b.nearest);
            pc.second[j][x] = code_of(r.second, g.second, b.second);
        }
    }
}

int block_line(const BlockInputs& in, OptimiserState& o) { return o.hhh2 - in.blk.hhh_minus; }

void add_pixel_entries(const BlockInputs& in, OptimiserState& o, const PixelCodes& pc) {
    for_each_segment(in, [&](int s) {
        o.colors_unique_nb = 0;
        for_each_block_line(in, o, [&] {
            const int* entry = pc.entry[block_line(in, o)];
            for (int x = in.tim.span_first(s); x <= range_last(in, s); ++x)
                append(in, o, s, s == 0 ? 0 : (s == 1 ? most_frequent_code(in) : entry[x]));
            o.unik_colors_segment_nb[s] = o.colors_unique_nb;
            if (in.cfg.verbose == 1) {
                o.lines.puts("debug step 3 ");
                o.lines.printf("add color uniques y=%d nb=%d %d \n", o.hhhh, o.colors_unique_nb, s);
            }
        });
    });
}

void print_new_color_uniques(const BlockInputs& in, OptimiserState& o) {
    if (in.cfg.verbose != 1) return;
    for_each_segment(in, [&](int s) {
        for_each_block_line(in, o, [&] { o.lines.printf("new color uniques y=%d nb=%d %d \n", o.hhhh, o.colors_unique_nb, s); });
    });
}

// A code missing from the global list has no cost column, so its entry is taken
// back (the code stays marked as seen).
void add_known_code(const BlockInputs& in, OptimiserState& o, int s, int w) {
    int before = o.colors_unique_nb;
    if (add_if_new(in, o, s, w) && o.unik_colors_id_segmenttotal[s][o.colors_unique_nb] <= 0)
        o.colors_unique_nb = before;
}

void add_second_levels(const BlockInputs& in, OptimiserState& o, const PixelCodes& pc) {
    for_each_segment(in, [&](int s) {
        o.colors_unique_nb = o.unik_colors_segment_nb[s];
        for_each_block_line(in, o, [&] {
            const int* nearest = pc.nearest[block_line(in, o)];
            const int* second = pc.second[block_line(in, o)];
            for (int x = in.tim.span_first(s); x <= range_last(in, s); ++x) {
                add_known_code(in, o, s, nearest[x]);
                add_known_code(in, o, s, second[x]);
            }
        });
        o.unik_colors_segment_nb[s] = o.colors_unique_nb;
    });
}

void run_kernel(const BlockInputs& in, OptimiserState& o) {
    int t0 = clock_ms();
    if (in.cfg.pixpal == 1) distance_1pix1pal(in, o);
    if (in.cfg.pixpal == 2) distance_2pix2pal(in, o);
    o.timer[9] += (clock_ms() - t0) / 1000.0;
}

}  // namespace

void build_candidates_one_palette(const BlockInputs& in, OptimiserState& o) {
    int t0 = clock_ms();
    clear_lists(in, o);
    int t1 = clock_ms();
    o.timer[6] += (t1 - t0) / 1000.0;

    PixelCodes pixel_codes;
    work_out_pixel_codes(in, o, pixel_codes);
    add_pixel_entries(in, o, pixel_codes);
    print_new_color_uniques(in, o);
    if (in.cfg.verbose == 1)
        o.lines.printf("vv color uniques y=%d nb=%d %2.3f seconds \n", o.hhhh, o.colors_unique_nb, o.duration);
    add_second_levels(in, o, pixel_codes);
    if (in.cfg.verbose == 1)
        o.lines.printf("vvv color uniques y=%d nb=%d %2.3f seconds \n", o.hhhh, o.colors_unique_nb, o.duration);
    if (in.cfg.verbose == 1) o.lines.puts("debug step 1 ");
    o.timer[7] += (clock_ms() - t1) / 1000.0;

    if (in.cfg.verbose == 1) o.lines.puts("debug step 1c ");
    run_kernel(in, o);
    if (in.cfg.verbose == 1) {
        o.lines.puts("debug step 1df ");
        o.lines.puts("debug step 1b ");
    }
}
