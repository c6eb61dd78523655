// Line blocks: consecutive lines around a reference line that share one palette set.
#include <cstdio>

#include "frontend.h"

namespace {

struct BlockShape {
    int first_reference, minus, maxus, lines;
};

// By ligneX3 0..9; the values without a shape of their own take that of 1.
constexpr BlockShape kShapes[] = {
    {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 1, 2}, {2, -1, 1, 3}, {2, -1, 2, 4},
    {2, -2, 2, 5}, {3, -2, 3, 6}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1},
};
constexpr int kShapeCount = sizeof kShapes / sizeof kShapes[0];

constexpr bool shapes_fit() {
    for (const BlockShape& s : kShapes)
        if (s.lines > kMostBlockLines || s.maxus - s.minus + 1 != s.lines) return false;
    return true;
}
static_assert(shapes_fit(), "a block shape is taller than kMostBlockLines or its offsets disagree with its lines");

// The highest line index that the last block touches.
int last_touched_line(const Blocks& blk) { return blk.reference_line(blk.count() - 1) + blk.hhh_maxus; }

}  // namespace

int setup_line_blocks(const Settings& cfg, const Targets& tgt, Blocks& blk, Lines& ln, Errors& err) {
    std::fflush(stdout);
    const BlockShape& shape = kShapes[cfg.ligneX3 >= 0 && cfg.ligneX3 < kShapeCount ? cfg.ligneX3 : 1];
    blk.hauteurdebut = shape.first_reference;
    blk.hhh_minus = shape.minus;
    blk.hhh_maxus = shape.maxus;
    blk.hauteursegment = shape.lines;
    ln.printf("ligneX3=%d hhh_minus=%d hhh_maxus=%d hauteursegment=%d \n", cfg.ligneX3, blk.hhh_minus, blk.hhh_maxus,
                blk.hauteursegment);
    blk.hauteurfinale = tgt.height;
    const int last = last_touched_line(blk);
    if (last > kMaxLine) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "picture too tall for blocks of %d lines: its last block reaches line %d, above %d",
                      blk.hauteursegment, last, kMaxLine);
        return err.about(cfg.arg, message);
    }
    return 0;
}
