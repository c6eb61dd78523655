// Colour counts and the most frequent colour.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../optimiser/tiny_block.h"
#include "prep/prep.h"
#include "test_support.h"

namespace {

constexpr int kWidth = 320;

int code(int r, int g, int b) { return r * 256 + g * 16 + b; }

class ColourStatsTest : public testsupport::EncoderTest {
};

void paint(Targets& tgt, Timing& tim, int lines, const std::function<int(int x, int y)>& level_code) {
    tim.largeur = kWidth;
    tgt.height = lines;
    for (int y = 1; y <= lines; ++y)
        for (int x = 1; x <= kWidth; ++x) {
            int c = level_code(x, y);
            tgt.vecteurinit[x][y][1] = 17 * ((c >> 8) & 15);
            tgt.vecteurinit[x][y][2] = 17 * ((c >> 4) & 15);
            tgt.vecteurinit[x][y][3] = 17 * (c & 15);
        }
}

TEST_F(ColourStatsTest, MostFrequentColourScoresPixelsTimesLines) {
    const int a = code(1, 2, 3), b = code(4, 5, 6), back = code(0, 0, 0), grey = code(8, 8, 8);
    struct Case {
        const char* name;
        int lines;
        std::function<int(int, int)> picture;
        int first, first_pixels, second;
    } cases[] = {
        {"one colour", 4, [=](int, int) { return a; }, a, 4 * kWidth, -1},
        // a and b both have 40 pixels; b on four lines beats the lower code a on two.
        {"same pixels, more lines", 4,
         [=](int x, int y) { return x <= 10 ? b : (x <= 30 && y <= 2 ? a : back); }, back, 4 * kWidth - 80, b},
        // b (code 1110) and a (code 291): the same score, the lower code wins.
        {"same score", 2, [=](int x, int) { return x <= 160 ? b : a; }, a, 320, b},
        // A full line of grey (320 x 1) loses to 30 pixels of a on 20 lines (600 x 20).
        {"spread beats a full line", 21,
         [=](int x, int y) { return y == 21 ? grey : (x <= 30 ? a : back); }, back, 20 * 290, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint(tgt, tim, c.lines, c.picture);
        count_colours(cfg, tgt, tim, stats, ln);
        EXPECT_EQ(stats.max1_id, c.first);
        EXPECT_EQ(stats.max1_nb, c.first_pixels);
        EXPECT_EQ(stats.max2_id, c.second);
        EXPECT_EQ(stats.vecteurglobalbest[3], (c.first >> 8) & 15);
        EXPECT_EQ(stats.vecteurglobalbest[6], (c.first >> 4) & 15);
        EXPECT_EQ(stats.vecteurglobalbest[9], c.first & 15);
    }
    // The counts behind the last case.
    EXPECT_EQ(stats.vecteur12bcount[a], 600);
    EXPECT_EQ(stats.vecteur12bbligne[a], 20);
    EXPECT_EQ(stats.vecteur12bbligne[grey], 1);
}

}  // namespace
