// Phase costs of colour pairs (pixpal 3) on a hand-made global list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cost/cost.h"
#include "test_support.h"

namespace {

struct Target {
    int r1, g1, b1, r2, g2, b2;
};

int level_code(int r, int g, int b) { return r * 256 + g * 16 + b; }

class DistancePairsTest : public testsupport::EncoderTest {
protected:
    void SetUp() override {
        tim.limit = 1;
        o.hhhh = 1;
    }

    // The global list (segment limit + 2) holds the given pair codes.
    void global_list(const std::vector<int>& codes) {
        const int g = tim.limit + 2;
        o.unik_colors_segment_nb[g] = static_cast<int>(codes.size());
        o.tab_colors_unique[g][0].code = static_cast<int>(codes.size());
        for (size_t n = 0; n < codes.size(); ++n) {
            o.tab_colors_unique[g][n + 1].code = codes[n];
            o.unik_colors_global_id[g][n + 1] = codes[n];
        }
    }

    void target(int x, int y, const Target& t) {
        const int v[6] = {t.r1, t.g1, t.b1, t.r2, t.g2, t.b2};
        for (int c = 0; c < 6; ++c) tgt.vecteurinit[x][y][1 + c] = v[c];
    }

    int& cell_ref(int j, int x, int n) { return o.hl2(j, n, x); }
    int cell(int j, int x, int n) { return cell_ref(j, x, n); }
};

// Pair 1 is (8,8,8 | 9,9,9), brighter in its second colour; pair 2 the reverse.
const int kDarkThenLight = level_code(8, 8, 8) + level_code(9, 9, 9) * 4096;
const int kLightThenDark = level_code(9, 9, 9) + level_code(8, 8, 8) * 4096;
const Target kTarget = {140, 130, 120, 150, 160, 100};

TEST_F(DistancePairsTest, CellsByDitherModeAndCompanion) {
    // Pair 1: mixture error 4770, own errors 520 and 3130; pair 2: 4770, 4770, 5340.
    struct Case {
        int dither, bis;
        int pair1[2], pair2[2];
    } cases[] = {
        {1, 0, {8420, 8420}, {14880, 14880}},  // everything, both phases alike
        {2, 0, {1375, 5500}, {6792, 1698}},    // a fifth of the own errors; the brighter side costs a quarter
        {3, 0, {1375, 5500}, {6792, 1698}},
        {5, 0, {1375, 5500}, {6792, 1698}},
        {4, 0, {1192, 4770}, {4770, 1192}},    // the mixture only
        {1, 1, {3650, 3650}, {10110, 10110}},  // a companion picture: no mixture term
        {2, 1, {182, 730}, {2022, 505}},
        {4, 1, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dither " + std::to_string(c.dither) + " bis_method " + std::to_string(c.bis));
        cfg.dither = c.dither;
        tgt.bis_method = c.bis;
        tim.largeur = 2;
        global_list({kDarkThenLight, kLightThenDark});
        for (int x = 1; x <= 2; ++x) target(x, 1, kTarget);
        // Every pixel in phase 0, then the phase of the column's parity.
        for (int by_column = 0; by_column < 2; ++by_column) {
            tune.dithoutA = 0;
            tune.dithoutB = by_column;
            distance_1pix2pal(in, o);
            EXPECT_EQ(o.hl2_rows, 2 + 1);
            for (int x = 1; x <= 2; ++x) {
                const int p = by_column * (x % 2);
                EXPECT_EQ(cell(0, x, 1), c.pair1[p]) << "x=" << x << " phase " << p;
                EXPECT_EQ(cell(0, x, 2), c.pair2[p]) << "x=" << x << " phase " << p;
            }
        }
    }
}

// Every line of the block gets its own cells, from its own target line.
TEST_F(DistancePairsTest, EveryBlockLineReadsItsOwnTarget) {
    cfg.dither = 1;
    tgt.bis_method = 1;
    tim.largeur = 3;
    o.hhhh = 5;
    blk.hhh_minus = -1;
    blk.hhh_maxus = 1;
    // Pair n matches line 3 + n exactly, at every column.
    global_list({level_code(1, 2, 3) + level_code(4, 5, 6) * 4096, level_code(7, 8, 9) + level_code(10, 11, 12) * 4096,
                 level_code(13, 14, 15) + level_code(0, 1, 2) * 4096});
    for (int x = 1; x <= 3; ++x) {
        target(x, 4, {17, 34, 51, 68, 85, 102});
        target(x, 5, {119, 136, 153, 170, 187, 204});
        target(x, 6, {221, 238, 255, 0, 17, 34});
    }
    distance_1pix2pal(in, o);
    for (int j = 0; j < 3; ++j)
        for (int x = 1; x <= 3; ++x)
            for (int n = 1; n <= 3; ++n) {
                if (n == j + 1) {
                    EXPECT_EQ(cell(j, x, n), 0) << "line " << j << " x=" << x;
                } else {
                    EXPECT_GT(cell(j, x, n), 0) << "line " << j << " x=" << x << " pair " << n;
                }
            }
}

TEST_F(DistancePairsTest, CompanionAndSierraGiveAllZeroCells) {
    cfg.dither = 4;
    tgt.bis_method = 1;
    tim.largeur = 5;
    blk.hhh_minus = 0;
    blk.hhh_maxus = 1;
    global_list({kDarkThenLight, kLightThenDark, 0, 4095 + 4095 * 4096});
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 5; ++x) target(x, y, {x * 40, y * 50, 255 - x, 3 * x, 7, 200});
    set_entry_rows(in, o, 4);
    for (int j = 0; j < 2; ++j)
        for (int x = 1; x <= 5; ++x)
            for (int n = 1; n <= 4; ++n) cell_ref(j, x, n) = -1;
    distance_1pix2pal(in, o);
    for (int j = 0; j < 2; ++j)
        for (int x = 1; x <= 5; ++x)
            for (int n = 1; n <= 4; ++n) ASSERT_EQ(cell(j, x, n), 0);
}

// Without dithering each pair takes one draw per pixel, in the order x, line,
// pair: an even draw puts the full cost in phase 1, an odd one in phase 0. The
// (x + y) mod 2 phases show both.
TEST_F(DistancePairsTest, NoDitheringSplitsByOneDrawPerCellPairInOrder) {
    cfg.dither = 0;
    tim.largeur = 3;
    blk.hhh_minus = 0;
    blk.hhh_maxus = 1;
    global_list({kDarkThenLight, kLightThenDark});
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 3; ++x) target(x, y, kTarget);
    const int full[2] = {5500, 6792};

    tune.dithoutA = tune.dithoutB = 1;
    o.rand.seed(2394);
    distance_1pix2pal(in, o);
    const int after = o.rand.next();

    o.rand.seed(2394);
    for (int x = 1; x <= 3; ++x)
        for (int j = 0; j < 2; ++j)
            for (int n = 1; n <= 2; ++n) {
                const bool even = o.rand.next() % 2 == 0;
                const bool phase1 = (x + 1 + j) % 2 == 1;
                const int d = full[n - 1];
                EXPECT_EQ(cell(j, x, n), even != phase1 ? d : d / 3) << "x=" << x << " line " << j << " pair " << n;
            }
    EXPECT_EQ(o.rand.next(), after) << "one draw per cell pair, no more";
}

}  // namespace
