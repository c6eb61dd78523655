// Pre-dithering of the optimiser's targets: checkerboard (mode 1) and Sierra
// (modes 4 and 5) on tiny pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "prep/prep.h"
#include "test_support.h"

namespace {

struct Pixel {
    int r, g, b, r2, g2, b2;
};

Pixel grey(int v) { return {v, v, v, v, v, v}; }

constexpr double kMarker = -12345.0;  // working value no error may reach

// A picture loaded as load_pictures leaves it: channel arrays, paletteOriginale
// fields 0..5 and vecteurinit fields 1..6.
class PreditherTest : public testsupport::EncoderTest {
protected:
    void load(int width, int lines, const std::function<Pixel(int x, int y)>& pixel) {
        tim.largeur = width;
        tgt.height = lines;
        for (int y = 0; y <= lines + 1; ++y)
            for (int x = 0; x <= width; ++x)
                for (int c = 0; c < kChannels; ++c) tgt.paletteOriginalePreDith[x][y][c] = kMarker;
        for (int y = 1; y <= lines; ++y) {
            for (int x = 0; x < width; ++x) {
                Pixel p = pixel(x, y);
                tgt.paletteOriginaleR[x][y] = static_cast<uint8_t>(p.r);
                tgt.paletteOriginaleV[x][y] = static_cast<uint8_t>(p.g);
                tgt.paletteOriginaleB[x][y] = static_cast<uint8_t>(p.b);
                const int values[kChannels] = {p.r, p.g, p.b, p.r2, p.g2, p.b2};
                for (int c = 0; c < kChannels; ++c) {
                    tgt.paletteOriginale[x][y][c] = values[c];
                    tgt.vecteurinit[x + 1][y][1 + c] = values[c];
                }
            }
        }
    }

    void run(int mode_value) {
        cfg.dither = mode_value;
        predither(cfg, tgt, tim, ln);
    }

    // Target field 1..6 of 0-based column x on line y.
    int target(int x, int y, int field) { return tgt.vecteurinit[x + 1][y][field]; }
};

// ---------------------------------------------------------------- mode 1

TEST_F(PreditherTest, CheckerboardPrintsItsLineAlways) {
    load(4, 2, [&](int, int) { return grey(136); });
    cfg.verbose = 0;
    testing::internal::CaptureStdout();
    run(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "mode->width=320 largeur=4 height=2 nbbitsround=17 \n");
}

TEST_F(PreditherTest, CheckerboardPutsTheBrightSetOnEvenPixels) {
    struct Case {
        const char* name;
        Pixel in;
        int bright[3], dark[3];
    } cases[] = {
        {"level 8 exactly", grey(136), {136, 136, 136}, {136, 136, 136}},
        // 145 is 8 below level 9: near level 9, second level 8, so 9 is the bright set.
        {"remainder -8", grey(145), {153, 153, 153}, {136, 136, 136}},
        // 141 is 5 above level 8: the second level moves up to 9.
        {"remainder +5", grey(141), {153, 153, 153}, {136, 136, 136}},
        // 140 is 4 above level 8: both levels are 8.
        {"remainder +4", grey(140), {136, 136, 136}, {136, 136, 136}},
        // Red 145 has levels 9/8, green 141 levels 8/9: equal sums make the
        // second-level set (8, 9, 0) the bright one.
        {"equal sums", {145, 141, 0, 0, 0, 0}, {136, 153, 0}, {153, 136, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixel in = c.in;
        // The second picture is not used by this mode.
        load(3, 3, [&](int, int) { return Pixel{in.r, in.g, in.b, 7, 7, 7}; });
        testing::internal::CaptureStdout();
        run(1);
        testing::internal::GetCapturedStdout();
        for (int y = 1; y <= 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                const bool even = (x + y) % 2 == 0;
                const int* first = even ? c.bright : c.dark;
                const int* second = even ? c.dark : c.bright;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(target(x, y, 1 + i), first[i]) << "x=" << x << " y=" << y;
                    EXPECT_EQ(target(x, y, 4 + i), second[i]) << "x=" << x << " y=" << y;
                }
            }
        }
        EXPECT_EQ(tgt.paletteOriginale[0][3][3], 7) << "paletteOriginale keeps the second picture";
    }
}

// ---------------------------------------------------------------- modes 0, 2, 3

TEST_F(PreditherTest, ModesWithoutPreditheringKeepTheTargets) {
    for (int m : {0, 2, 3}) {
        load(5, 2, [&](int x, int y) { return Pixel{140 + x, 3 * y, 250, 1, 2, 3}; });
        run(m);
        for (int y = 1; y <= 2; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(target(x, y, 1), 140 + x) << "mode " << m;
                EXPECT_EQ(target(x, y, 6), 3) << "mode " << m;
            }
    }
}

// ---------------------------------------------------------------- Sierra

TEST_F(PreditherTest, SierraOnALevelStoresItEverywhere) {
    load(9, 4, [&](int, int) { return grey(136); });
    run(4);
    for (int y = 1; y <= 4; ++y)
        for (int x = 0; x < 9; ++x)
            for (int f = 1; f <= 6; ++f) ASSERT_EQ(target(x, y, f), 136);
}

TEST_F(PreditherTest, SierraCarriesTheErrorOfAPureRedButDropsAFarGrey) {
    struct Case {
        const char* name;
        Pixel in;
        bool some_153;
    } cases[] = {
        {"pure red 140", {140, 0, 0, 140, 0, 0}, true},
        // Moving all three channels to 153 adds up to 39: the pixel falls back.
        {"grey 140", {140, 140, 140, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixel in = c.in;
        load(16, 4, [&](int, int) { return in; });
        run(4);
        int count_153 = 0;
        for (int y = 1; y <= 4; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int r = target(x, y, 1);
                ASSERT_TRUE(r == 136 || r == 153) << r;
                count_153 += r == 153;
                EXPECT_EQ(target(x, y, 2), in.g == 0 ? 0 : 136);
            }
        }
        if (c.some_153) {
            EXPECT_GT(count_153, 0);
            EXPECT_LT(count_153, 16 * 4 / 2) << "153 is occasional";
        } else {
            EXPECT_EQ(count_153, 0);
        }
    }
}

// Two pixels on one line: the first one's error reaches the second by half.
TEST_F(PreditherTest, SierraFarTestAndDroppedErrorSums) {
    struct Case {
        const char* name;
        Pixel first, second;
        int r, g, b;  // the second pixel's stored first colour
    } cases[] = {
        // First pixel (8, 8, 8) -> 0 with error 8 each; the second gets +4 each.
        {"moved 12+12+11 = 35 falls back", {8, 8, 8, 0, 0, 0}, {5, 5, 6, 0, 0, 0}, 0, 0, 0},
        {"moved 12+11+11 = 34 is kept", {8, 8, 8, 0, 0, 0}, {5, 6, 6, 0, 0, 0}, 17, 17, 17},
        // Errors (4, -4, 0), (4, -3, 0), (4, -5, 0) add up to 0, 1, -1: dropped.
        {"error sum 0", {140, 132, 0, 0, 0, 0}, {144, 128, 0, 0, 0, 0}, 136, 136, 0},
        {"error sum 1", {140, 133, 0, 0, 0, 0}, {144, 128, 0, 0, 0, 0}, 136, 136, 0},
        {"error sum -1", {140, 131, 0, 0, 0, 0}, {144, 128, 0, 0, 0, 0}, 136, 136, 0},
        // Errors (4, -2, 0) add up to 2: carried, 146 -> 153 and 127 -> 119.
        {"error sum 2", {140, 134, 0, 0, 0, 0}, {144, 128, 0, 0, 0, 0}, 153, 119, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(2, 1, [&](int x, int) { return x == 0 ? c.first : c.second; });
        run(4);
        EXPECT_EQ(target(1, 1, 1), c.r);
        EXPECT_EQ(target(1, 1, 2), c.g);
        EXPECT_EQ(target(1, 1, 3), c.b);
    }
}

TEST_F(PreditherTest, SierraSecondPictureErrorsAreNeverDropped) {
    // The first picture's errors (4, -4, 0) are dropped; the same values in the
    // second picture are carried.
    load(2, 1, [&](int x, int) {
        return x == 0 ? Pixel{140, 132, 0, 140, 132, 0} : Pixel{144, 128, 0, 144, 128, 0};
    });
    run(4);
    EXPECT_EQ(target(1, 1, 1), 136);
    EXPECT_EQ(target(1, 1, 2), 136);
    EXPECT_EQ(target(1, 1, 4), 153);
    EXPECT_EQ(target(1, 1, 5), 119);
}

TEST_F(PreditherTest, SierraUsesTheFirstPixelOfALineUnlimited) {
    // Line 1 leaves red errors of -8 at both pixels, so the first pixel of line 2
    // works on 0 - 2 - 2 = -4: stored as 0, but its error -4 is passed on and
    // brings the next pixel's 12 - 2 - 2 = 8 to level 0 (limited it would be 10 -> 17).
    load(2, 2, [&](int x, int y) {
        if (y == 1) return Pixel{x == 0 ? 9 : 13, 0, 0, 0, 0, 0};
        return Pixel{x == 0 ? 0 : 12, 0, 0, 0, 0, 0};
    });
    run(4);
    EXPECT_EQ(target(0, 1, 1), 17);
    EXPECT_EQ(target(1, 1, 1), 17);
    EXPECT_EQ(target(0, 2, 1), 0);
    EXPECT_EQ(target(1, 2, 1), 0);
}

TEST_F(PreditherTest, SierraKeepsErrorInsideThePicture) {
    load(5, 3, [&](int x, int y) { return grey(8 + x + y); });
    run(4);
    for (int y = 0; y <= 4; ++y)
        for (int c = 0; c < kChannels; ++c)
            EXPECT_EQ(tgt.paletteOriginalePreDith[5][y][c], kMarker) << "right of the last column, line " << y;
    for (int x = 0; x < 5; ++x)
        for (int c = 0; c < kChannels; ++c)
            EXPECT_EQ(tgt.paletteOriginalePreDith[x][4][c], kMarker) << "below the last line, column " << x;
}

// A noisy picture: every stored value lies on the grid, within the far limits of
// its input value.
TEST_F(PreditherTest, SierraStaysOnTheGridAndNearTheInput) {
    for (int m : {4, 5}) {
        SCOPED_TRACE(m == 4 ? "mode 4" : "mode 5");
        const double g = m == 4 ? 17.0 : 8.5;
        uint32_t state = 7;
        auto next = [&state]() {
            state = state * 1103515245u + 12345u;
            return static_cast<int>((state >> 16) % 256);
        };
        load(40, 12, [&](int, int) { return Pixel{next(), next(), next(), next(), next(), next()}; });
        run(m);
        for (int y = 1; y <= 12; ++y) {
            for (int x = 0; x < 40; ++x) {
                int moved = 0;
                for (int f = 1; f <= 6; ++f) {
                    const int v = target(x, y, f);
                    const int k = static_cast<int>(std::lround(v / g));
                    ASSERT_EQ(v, static_cast<int>(k * g)) << "value " << v << " off the grid";
                    ASSERT_GE(v, 0);
                    ASSERT_LE(v, 255);
                    if (f <= 3) {
                        const int d = std::abs(v - tgt.paletteOriginale[x][y][f - 1]);
                        ASSERT_LT(d, 18);
                        moved += d;
                    }
                }
                ASSERT_LT(moved, 35);
            }
        }
    }
}

}  // namespace
