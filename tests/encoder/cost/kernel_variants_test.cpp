// The baseline and the AVX2 kernels give the same results on the same states:
// runs take one or the other by processor (TAVRIM_NO_AVX2 the baseline one), so
// without this a fault in the variant a machine does not run passes every other
// test. The states are made with few distinct costs, so that ties abound.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../optimiser/tiny_block.h"

namespace {

constexpr int kSlotBits = kKeySlotBits;
constexpr int kNoKey = 0x7fffffff;  // a lane past a pixel's last visible slot

bool both_variants_built() { return &kAvx2Kernels != &kBaselineKernels && cpu_has_avx2(); }

// One block line of a move of slot s over columns first .. end-1: the pixels'
// visible slots as keys, their choice, s's lanes and costs.
struct LineMoveCase {
    int s, first, end;
    std::vector<int> row, cost, slot, keys;
    std::vector<uint8_t> lane;
};

// Columns 1 .. width, each showing 1 to 16 slots of 2 .. 40 (s among them inside
// its span) with costs of 0 .. top; each pixel on its cheapest slot, ties to the
// lower one.
LineMoveCase make_line_case(std::mt19937& gen, int width, int top) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    LineMoveCase c;
    c.s = pick(2, 40);
    c.first = pick(1, width);
    c.end = pick(c.first, width + 1);
    c.row.assign(kEvalColumns + 8, 0);
    c.cost.assign(kEvalColumns + 8, 0);
    c.slot.assign(kEvalColumns + 8, 0);
    c.keys.assign((kEvalColumns + 1) * kVisibleSlots, kNoKey);
    c.lane.assign(kEvalColumns + 8, 0);
    for (int x = 1; x <= width; ++x) {
        const bool in_span = c.first <= x && x < c.end;
        const int nb = pick(in_span ? 1 : 0, kVisibleSlots);
        std::vector<int> slots;
        if (in_span) slots.push_back(c.s);
        while (static_cast<int>(slots.size()) < nb) {
            const int t = pick(2, 40);
            if (std::find(slots.begin(), slots.end(), t) == slots.end()) slots.push_back(t);
        }
        std::shuffle(slots.begin(), slots.end(), gen);
        int best = kNoKey;
        for (int k = 0; k < nb; ++k) {
            const int key = pick(0, top) << kSlotBits | slots[k];
            c.keys[x * kVisibleSlots + k] = key;
            best = std::min(best, key);
            if (slots[k] == c.s) c.lane[x] = static_cast<uint8_t>(k);
        }
        if (nb > 0) {
            c.cost[x] = best >> kSlotBits;
            c.slot[x] = best & ((1 << kSlotBits) - 1);
        }
        c.row[x] = pick(0, top);
    }
    return c;
}

TEST(KernelVariants, LineMovesAgreeTiesIncluded) {
    if (!both_variants_built()) GTEST_SKIP() << "this processor or build has no AVX2 variants";
    std::mt19937 gen(12345);
    for (int round = 0; round < 3000; ++round) {
        const int width = 1 + round % 37, top = round % 3 == 0 ? 1 : 6;
        const LineMoveCase c = make_line_case(gen, width, top);
        SCOPED_TRACE("round " + std::to_string(round) + ": slot " + std::to_string(c.s) + " over columns " +
                     std::to_string(c.first) + ".." + std::to_string(c.end - 1));
        ASSERT_EQ(kBaselineKernels.line_change(c.s, c.first, c.end, c.row.data(), c.cost.data(), c.slot.data(),
                                               c.keys.data()),
                  kAvx2Kernels.line_change(c.s, c.first, c.end, c.row.data(), c.cost.data(), c.slot.data(),
                                           c.keys.data()));
        LineMoveCase base = c, avx2 = c;
        kBaselineKernels.take_line(c.s, c.first, c.end, c.row.data(), base.cost.data(), base.slot.data(),
                                   base.keys.data(), c.lane.data());
        kAvx2Kernels.take_line(c.s, c.first, c.end, c.row.data(), avx2.cost.data(), avx2.slot.data(),
                               avx2.keys.data(), c.lane.data());
        ASSERT_EQ(base.cost, avx2.cost);
        ASSERT_EQ(base.slot, avx2.slot);
        ASSERT_EQ(base.keys, avx2.keys);
        base = c;
        avx2 = c;
        kBaselineKernels.refresh_keys(c.s, c.first, c.end, c.row.data(), base.keys.data(), c.lane.data());
        kAvx2Kernels.refresh_keys(c.s, c.first, c.end, c.row.data(), avx2.keys.data(), c.lane.data());
        ASSERT_EQ(base.keys, avx2.keys);
    }
}

// A block of three lines on 37 columns (an odd count, so that the kernels' last
// group of eight is partial), eight slots with overlapping spans, random targets
// and a global list drawn from few codes, so that entries repeat and several
// slots often hold the same one.
class KernelTables : public testsupport::EncoderTest {
protected:
    static constexpr int kWidth = 37, kLine = 5, kEntries = 60;

    void SetUp() override {
        tiny::default_parameters(tune);
        tune.dithoutA = 1;
        tune.dithoutB = 1;
        tiny::set_layout(tim, kWidth, {{1, 12}, {4, 20}, {9, 30}, {1, 37}, {15, 37}, {20, 28}, {25, 37}, {2, 6}});
        tiny::set_block(blk, o, kLine, -1, 1);
        tgt.height = 10;
        std::mt19937 gen(777);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
        for (int y = kLine - 1; y <= kLine + 1; ++y)
            for (int x = 1; x <= kWidth; ++x)
                for (int f = 1; f <= 6; ++f) tgt.vecteurinit[x][y][f] = pick(0, 255);
        const int global = tim.limit + 2;
        for (int n = 1; n <= kEntries; ++n) {
            const int code = tiny::code(pick(0, 3) * 5, pick(0, 3) * 5, pick(0, 3) * 5);
            o.unik_colors_global_id[global][n] = code;
            o.tab_colors_unique[global][n].code = code + kCodes * tiny::code(pick(0, 15), pick(0, 15), pick(0, 15));
        }
        o.unik_colors_segment_nb[global] = kEntries;
    }

    // The whole phase-cost table of the block.
    std::vector<int> table() const {
        const int* t = o.distance_precalcHL2;
        return std::vector<int>(t, t + static_cast<long>(blk.lines()) * o.hl2_rows * o.hl2_columns);
    }

    // Runs `kernel` with the given table of kernels from the same generator state.
    template <typename Kernel>
    std::vector<int> fill_with(const Kernels& k, Kernel kernel) {
        in.kernels = &k;
        o.rand.seed(99);
        kernel();
        return table();
    }

    // A walk of moves from a palette with many slots on the same entries, so that
    // a move often ties with another slot: every move's change and, after each
    // kept move (every other one; the others are taken back), each pixel's choice
    // and keys.
    std::vector<long long> walk(const Kernels& k) {
        in.kernels = &k;
        std::mt19937 gen(4242);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
        for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) set_working_slot(o, s, 2 * pick(1, 4));
        evaluate_palette(in, o, o.vecteurfinal12);
        fill_visible_keys(in, o);
        std::vector<long long> seen;
        for (int step = 0; step < 400; ++step) {
            const int s = pick(tim.debutlimit, tim.limit + 1), old = o.vecteurfinal12[s];
            set_working_slot(o, s, 2 * pick(1, step % 2 ? 4 : kEntries));
            seen.push_back(try_move(in, o, s, o.vecteurfinal12[s] >> 1));
            if (step % 2 == 0) {
                keep_move(in, o, s);
                note_choice(seen);
            } else {
                restore_working_slot(in, o, s, old);
            }
        }
        return seen;
    }

    // Each pixel's choice and keys: after every kept move, since a choice that
    // differs at a tie may be chosen again alike by a later move.
    void note_choice(std::vector<long long>& seen) const {
        for (int l = 0; l < blk.lines(); ++l)
            for (int x = 1; x <= kWidth; ++x) {
                seen.push_back(o.paletteres02[l][x]);
                seen.push_back(o.paletteres12[l][x]);
                for (int v = 0; v < kVisibleSlots; ++v) seen.push_back(o.visible_keys[l][x * kVisibleSlots + v]);
            }
    }
};

TEST_F(KernelTables, DistanceTablesAgree) {
    if (!both_variants_built()) GTEST_SKIP() << "this processor or build has no AVX2 variants";
    struct Case {
        const char* name;
        int pixpal, dither, refine, bis_method;
    } cases[] = {
        {"one palette, dithered", 1, 0, 0, 0},  {"one palette, dither 1", 1, 1, 0, 0},
        {"one palette, dither 2", 1, 2, 0, 0},  {"one palette, refined", 1, 0, 1, 0},
        {"pairs of one frame", 2, 0, 0, 0},     {"two palettes, no dithering", 3, 0, 0, 0},
        {"two palettes, dither 1", 3, 1, 0, 0}, {"two palettes, dither 2", 3, 2, 0, 0},
        {"two palettes, dither 4", 3, 4, 0, 0}, {"two palettes, companion", 3, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cfg.pixpal = c.pixpal;
        cfg.dither = c.dither;
        cfg.refine = c.refine;
        tgt.bis_method = c.bis_method;
        auto kernel = [&] {
            if (c.pixpal == 1) distance_1pix1pal(in, o);
            if (c.pixpal == 2) distance_2pix2pal(in, o);
            if (c.pixpal == 3) distance_1pix2pal(in, o);
        };
        const std::vector<int> base = fill_with(kBaselineKernels, kernel);
        ASSERT_EQ(base, fill_with(kAvx2Kernels, kernel));
    }
}

TEST_F(KernelTables, MovesAgreeOnTheSameStates) {
    if (!both_variants_built()) GTEST_SKIP() << "this processor or build has no AVX2 variants";
    for (int dither : {0, 1}) {
        SCOPED_TRACE("dither " + std::to_string(dither));
        cfg.dither = dither;
        distance_1pix1pal(in, o);
        ASSERT_EQ(walk(kBaselineKernels), walk(kAvx2Kernels));
    }
}

}  // namespace
