// Colour statistics of the picture and the first-pass palette table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "../line_ranges.h"
#include "prep.h"

namespace {

struct Place {
    int id;
    int pixels;
    int lines;
    long long score() const { return static_cast<long long>(pixels) * lines; }
};

void print_places(Lines& ln, const Place& first, const Place& second) {
    ln.printf("max1_id=%d (%d,%d,%d) max1_nb=%d vecteur12bbligne[t]=%d max2_id=%d max2_nb=%d ,vecteur12bbligne[max2_id]=%d \n",
           first.id, code_level(first.id, 0), code_level(first.id, 1), code_level(first.id, 2), first.pixels,
           first.lines, second.id, second.pixels, second.lines);
}

// The counts of lines first .. last. A code counts once on each line it is on:
// the range notes the last line it met each code on, in a table of its own that
// stays in the cache. It adds its pixel and line totals to the code histograms
// under a lock; sums of integers, so the histograms do not depend on the ranges.
void count_lines(const Targets& tgt, const Timing& tim, ColourStats& stats, int first, int last, std::mutex& merge) {
    int pixels[kCodes] = {}, lines[kCodes] = {}, last_line[kCodes];
    std::fill_n(last_line, kCodes, -1);
    for (int y = first; y <= last; ++y) {
        for (int x = 1; x <= tim.largeur; ++x) {
            const int16_t* v = tgt.vecteurinit[x][y];
            int n = code_of(colour_level(tgt, v[1]), colour_level(tgt, v[2]), colour_level(tgt, v[3]));
            ++pixels[n];
            if (last_line[n] != y) {
                last_line[n] = y;
                ++lines[n];
            }
        }
    }
    std::lock_guard<std::mutex> hold(merge);
    for (int n = 0; n < kCodes; ++n) {
        stats.vecteur12bcount[n] += pixels[n];
        stats.vecteur12bbligne[n] += lines[n];
    }
}

void count_codes(const Settings& cfg, const Targets& tgt, const Timing& tim, ColourStats& stats) {
    std::memset(stats.vecteur12bcount, 0, sizeof stats.vecteur12bcount);
    std::memset(stats.vecteur12bbligne, 0, sizeof stats.vecteur12bbligne);
    std::mutex merge;
    for_line_ranges(cfg.threads, 1, tgt.height, [&](int first, int last) { count_lines(tgt, tim, stats, first, last, merge); });
}

// Ranks the codes by pixels times lines, so a colour spread over many lines wins;
// strict comparisons let the lowest code win a tie.
void rank_codes(const Settings& cfg, ColourStats& stats, Lines& ln) {
    Place first{-1, 0, 0}, second{-1, 0, 0};
    for (int n = 0; n < kCodes; ++n) {
        Place candidate{n, stats.vecteur12bcount[n], stats.vecteur12bbligne[n]};
        if (candidate.score() > first.score()) {
            second = first;
            first = candidate;
        } else if (candidate.score() > second.score()) {
            second = candidate;
        } else {
            continue;
        }
        if (cfg.verbose == 1) print_places(ln, first, second);
    }
    if (cfg.verbose == 1) print_places(ln, first, second);
    stats.max1_id = first.id;
    stats.max1_nb = first.pixels;
    stats.max2_id = second.id;
    stats.max2_nb = second.pixels;
}

}  // namespace

void count_colours(const Settings& cfg, const Targets& tgt, const Timing& tim, ColourStats& stats, Lines& ln) {
    if (cfg.verbose == 1) ln.printf("a \n");
    count_codes(cfg, tgt, tim, stats);
    rank_codes(cfg, stats, ln);
    fflush(stdout);
    stats.vecteurglobalbest[3] = code_level(stats.max1_id, 0);
    stats.vecteurglobalbest[6] = code_level(stats.max1_id, 1);
    stats.vecteurglobalbest[9] = code_level(stats.max1_id, 2);
}
