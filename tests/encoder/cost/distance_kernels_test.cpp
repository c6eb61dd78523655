// Phase costs of the one-palette kernels on a hand-made global list.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "../optimiser/tiny_block.h"

namespace {

class DistanceKernelsTest : public testsupport::EncoderTest {
protected:
    void SetUp() override {
        tiny::default_parameters(tune);
        tiny::set_layout(tim, 2, {{1, 2}});
        tiny::set_block(blk, o, 4);
    }

    void global_list(std::initializer_list<int> codes) {
        int n = 0;
        for (int c : codes) o.unik_colors_global_id[tim.limit + 2][++n] = c;
        o.unik_colors_segment_nb[tim.limit + 2] = n;
    }

    int cell(int line, int x, int n) { return o.hl2(line, n, x); }

    // Runs `kernel` with every pixel in phase 0 and then with the phase of the
    // column's parity, and gives cell (line, x, n) of both runs: its costs in
    // phases 0 and 1 when x is odd.
    template <typename Kernel>
    std::pair<int, int> both_phases(Kernel kernel, int line, int x, int n) {
        tune.dithoutA = 0;
        int phase[2];
        for (int b = 0; b < 2; ++b) {
            tune.dithoutB = b;
            kernel();
            phase[b] = cell(line, x, n);
        }
        return {phase[0], phase[1]};
    }
};

TEST_F(DistanceKernelsTest, OnePaletteCellsFollowTheOvershootAndTheDitherMode) {
    // Target (100, 100, 100); levels times 17. Candidate 1 (5,5,5) = 85 is darker:
    // D = 10 x 15^2 = 2250 and H = 45 > 0. Candidate 2 (7,6,6) = (119,102,102) is
    // lighter: D = 3 x 19^2 + 6 x 2^2 + 2^2 = 1111, H < 0. Candidate 3 (5,6,6)
    // = (85,102,102): D = 675 + 24 + 4 = 703, H = 15 - 2 - 2 > 0. The exact match
    // (100 is no multiple of 17, so the target is (102, 102, 102)) costs 0.
    struct Case {
        int dither;
        int cells[4][2];
    } cases[] = {
        {0, {{562, 2250}, {1111, 277}, {175, 703}, {0, 0}}},
        {2, {{562, 2250}, {1111, 277}, {175, 703}, {0, 0}}},
        {1, {{2250, 2250}, {1111, 1111}, {703, 703}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dither " + std::to_string(c.dither));
        cfg.dither = c.dither;
        global_list({tiny::code(5, 5, 5), tiny::code(7, 6, 6), tiny::code(5, 6, 6), tiny::code(6, 6, 6)});
        tiny::set_pixel(tgt, 1, 4, 100, 100, 100);
        tiny::set_pixel(tgt, 2, 4, 102, 102, 102);
        for (int n = 1; n <= 3; ++n) {
            auto [phase0, phase1] = both_phases([&] { distance_1pix1pal(in, o); }, 0, 1, n);
            EXPECT_EQ(phase0, c.cells[n - 1][0]) << "candidate " << n;
            EXPECT_EQ(phase1, c.cells[n - 1][1]) << "candidate " << n;
        }
        EXPECT_EQ(cell(0, 2, 4), c.cells[3][0]);  // an even column: phase 0 in both runs
    }
}

TEST_F(DistanceKernelsTest, SecondColourErrorCountsAgainstABlackSecondColour) {
    // A companion picture: the second target (17, 0, 0) against the candidate's
    // black second colour adds 3 x 17^2 = 867 and turns H negative.
    global_list({tiny::code(5, 5, 5)});
    tiny::set_pixel(tgt, 1, 4, 85, 85, 85);
    tgt.vecteurinit[1][4][4] = 17;
    auto [phase0, phase1] = both_phases([&] { distance_1pix1pal(in, o); }, 0, 1, 1);
    EXPECT_EQ(phase0, 867);
    EXPECT_EQ(phase1, 867 / 4);
}

TEST_F(DistanceKernelsTest, EveryBlockLineGetsItsOwnTarget) {
    // Lines 3, 4, 5 around reference line 4; repeated codes share their costs.
    tiny::set_block(blk, o, 4, -1, 1);
    global_list({tiny::code(0, 0, 0), tiny::code(1, 0, 0), tiny::code(0, 0, 0)});
    for (int y = 3; y <= 5; ++y) {
        tiny::set_pixel(tgt, 1, y, 17 * (y - 3), 0, 0);
        tiny::set_pixel(tgt, 2, y, 0, 0, 0);
    }
    struct Case {
        int pixpal;
        int line, n, phase0, phase1;
    } cases[] = {
        // pixpal 1: black on red 17 or 34 is darker, phase 0 costs a quarter.
        {1, 0, 1, 0, 0}, {1, 1, 1, 216, 867}, {1, 2, 1, 867, 3468}, {1, 2, 3, 867, 3468},
        {1, 1, 2, 0, 0}, {1, 0, 2, 867, 216},
        // pixpal 2: the pair distance in both cells.
        {2, 0, 1, 0, 0}, {2, 1, 1, 867, 867}, {2, 2, 1, 3468, 3468}, {2, 2, 3, 3468, 3468},
        {2, 2, 2, 867, 867},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pixpal " + std::to_string(c.pixpal) + " line " + std::to_string(c.line) + " candidate " +
                     std::to_string(c.n));
        auto [phase0, phase1] = both_phases([&] { c.pixpal == 1 ? distance_1pix1pal(in, o) : distance_2pix2pal(in, o); }, c.line, 1, c.n);
        EXPECT_EQ(phase0, c.phase0);
        EXPECT_EQ(phase1, c.phase1);
    }
}

TEST_F(DistanceKernelsTest, RowsHoldEveryCodeOfTheLongestList) {
    // Six block lines and a global list of 4000 distinct codes (1 .. 4000): no row
    // overlaps its neighbours, so the last code of the last line keeps its own cost.
    tiny::set_block(blk, o, 4, -2, 3);
    for (int y = 2; y <= 7; ++y) {
        tiny::set_pixel(tgt, 1, y, 0, 0, 0);
        tiny::set_pixel(tgt, 2, y, 0, 0, 0);
    }
    tiny::set_pixel(tgt, 1, 7, 255, 255, 255);
    o.unik_colors_segment_nb[tim.limit + 2] = kCandidateCap;
    for (int n = 1; n <= kCandidateCap; ++n) o.unik_colors_global_id[tim.limit + 2][n] = n;
    struct Case {
        int line, n, phase0, phase1;
    } cases[] = {
        // Code 4000 is (15, 10, 0), (255, 170, 0): on white D = 6 x 85^2 + 255^2, darker.
        {5, kCandidateCap, (6 * 85 * 85 + 255 * 255) / 4, 6 * 85 * 85 + 255 * 255},
        // Code 1, blue 17, on white: D = 3 x 255^2 + 6 x 255^2 + 238^2, darker.
        {5, 1, (9 * 255 * 255 + 238 * 238) / 4, 9 * 255 * 255 + 238 * 238},
        // On black (line 6) code 4000 and blue 17 are lighter.
        {4, kCandidateCap, 3 * 255 * 255 + 6 * 170 * 170, (3 * 255 * 255 + 6 * 170 * 170) / 4},
        {4, 1, 17 * 17, 17 * 17 / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + " candidate " + std::to_string(c.n));
        auto [phase0, phase1] = both_phases([&] { distance_1pix1pal(in, o); }, c.line, 1, c.n);
        EXPECT_EQ(phase0, c.phase0);
        EXPECT_EQ(phase1, c.phase1);
    }
    EXPECT_EQ(o.hl2_rows, kCandidateCap + 1);
}

}  // namespace
