// A worker's state carries its phase-cost table from block to block: a block must
// cost as it would on a fresh state, whatever the block before left in the table.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../optimiser/tiny_block.h"

namespace {

constexpr int kLine = 6;

struct BlockCosts {
    long long spans_total = 0, palette_total = 0;
    std::vector<int> slot, cost;  // the pixel choice after the evaluation
};

// A block on `tim` (lines kLine-1 .. kLine+1) with a global list of `entries`
// random codes; the palette gives slot s entry s - 1 (0 for slot 2: a slot without
// candidates) and the block is costed with both evaluations.
BlockCosts cost_block(testsupport::EncoderState& e, const Timing& tim, int entries, unsigned seed) {
    BlockInputs in{e.cfg, e.tune, e.tgt, tim, e.blk, e.stats, 0};
    tiny::set_block(e.blk, e.o, kLine, -1, 1);
    std::mt19937 gen(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    for (int y = kLine - 1; y <= kLine + 1; ++y)
        for (int x = 1; x <= tim.largeur; ++x) tiny::set_pixel(e.tgt, x, y, pick(0, 255), pick(0, 255), pick(0, 255));
    const int global = tim.limit + 2;
    for (int n = 1; n <= entries; ++n) e.o.unik_colors_global_id[global][n] = tiny::code(pick(0, 15), pick(0, 15), pick(0, 15));
    e.o.unik_colors_segment_nb[global] = entries;
    distance_1pix1pal(in, e.o);
    int doubled[kSlotArray] = {};
    for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) doubled[s] = 2 * ((s - 1) % (entries + 1));
    doubled[2] = 0;
    BlockCosts c;
    for (int l = 0; l < e.blk.lines(); ++l) c.spans_total += assign_spans(in, e.o, l, doubled);
    c.palette_total = evaluate_palette(in, e.o, doubled);
    for (int l = 0; l < e.blk.lines(); ++l)
        for (int x = 1; x <= tim.largeur; ++x) {
            c.slot.push_back(e.o.paletteres02[l][x]);
            c.cost.push_back(e.o.paletteres12[l][x]);
        }
    return c;
}

bool operator==(const BlockCosts& a, const BlockCosts& b) {
    return a.spans_total == b.spans_total && a.palette_total == b.palette_total && a.slot == b.slot && a.cost == b.cost;
}

// The first block is wide and has a long list, so that its costs lie where the
// second block's table, narrower and shorter, has its row 0: the row of a slot
// without candidates, which the second block's slot 2 reads over its span.
TEST(PhaseTable, ABlockCostsAloneAsAfterAnotherOnTheSameState) {
    const Zeroed<Timing> wide = make_zeroed<Timing>(), narrow = make_zeroed<Timing>();
    tiny::set_layout(*wide, 96, {{1, 40}, {20, 70}, {50, 96}, {1, 96}});
    tiny::set_layout(*narrow, 21, {{1, 8}, {5, 15}, {10, 21}});
    testsupport::EncoderState reused;
    tiny::default_parameters(reused.tune);
    reused.tune.dithoutB = 1;
    cost_block(reused, *wide, 300, 1);
    const BlockCosts after = cost_block(reused, *narrow, 12, 2);

    testsupport::EncoderState fresh;
    tiny::default_parameters(fresh.tune);
    fresh.tune.dithoutB = 1;
    const BlockCosts alone = cost_block(fresh, *narrow, 12, 2);
    EXPECT_TRUE(after == alone) << "totals " << after.spans_total << "/" << after.palette_total << " after another block, "
                                << alone.spans_total << "/" << alone.palette_total << " alone";
    // Slot 2 costs nothing over its columns; the others are costed.
    EXPECT_EQ(alone.cost[0], 0);
    EXPECT_GT(alone.palette_total, 0);
}

}  // namespace
