// Post error diffusion on tiny pictures with hand-set palettes.
#include <gtest/gtest.h>

#include <vector>

#include "finish/finish.h"
#include "prep/prep.h"
#include "test_support.h"

namespace {

struct Colour6 {
    int v[6];
};

// A small picture whose every register reads as black unless a test sets it.
class ErrorDiffusion : public testsupport::EncoderTest {
protected:
    void SetUp() override { reset(5, 3); }

    // The state as a run starts, on a w x h picture.
    void reset(int w, int h) {
        tim.largeur = w;
        tgt.height = h;
    }

    void target(int x, int y, int r, int g, int b) {
        tgt.paletteOriginale[x][y][0] = r;
        tgt.paletteOriginale[x][y][1] = g;
        tgt.paletteOriginale[x][y][2] = b;
    }
    void every_target(int r, int g, int b) {
        for (int y = 1; y <= tgt.height; ++y)
            for (int x = 0; x < tim.largeur; ++x) target(x, y, r, g, b);
    }
    void reg(int x, int y, int r, Colour6 c) {
        for (int ch = 0; ch < 6; ++ch) dif.palette1ereOptimisation[y][x][ch][r] = c.v[ch];
    }
    void all_regs(int x, int y, Colour6 c) {
        for (int r = 0; r < kRegisters; ++r) reg(x, y, r, c);
    }
    // Red received by every pixel, line by line, relative to `base`.
    std::vector<int> red_received(int base) {
        std::vector<int> grid;
        for (int y = 1; y <= tgt.height; ++y)
            for (int x = 0; x < tim.largeur; ++x) grid.push_back(tgt.paletteOriginale[x][y][0] - base);
        return grid;
    }
};

// Every pixel but the source sits far from the black palette, so the error limit
// stops it from passing anything on: what it holds afterwards is the source's share.
void far_neighbours_and_source(Targets& tgt, Timing& tim, int sx, int sy, int r, int g, int b) {
    for (int y = 1; y <= tgt.height; ++y)
        for (int x = 0; x < tim.largeur; ++x)
            for (int c = 0; c < 3; ++c) tgt.paletteOriginale[x][y][c] = 100;
    tgt.paletteOriginale[sx][sy][0] = r;
    tgt.paletteOriginale[sx][sy][1] = g;
    tgt.paletteOriginale[sx][sy][2] = b;
}

TEST_F(ErrorDiffusion, EachKernelSpreadsItsWeightsTruncatedTowardZero) {
    // Source at column 1 of line 1, error (16, 8, -4) against register colour (0, 0, 4).
    struct Case {
        int method;
        int red[15], green[15], blue[15];
    } cases[] = {
        {0, {}, {}, {}},
        {1,
         {0, 0, 7, 0, 0, 3, 5, 1, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 3, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {2,
         {0, 0, 8, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 4, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, -2, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3,
         {0, 0, 2, 2, 0, 2, 2, 2, 0, 0, 0, 2, 0, 0, 0},
         {0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        reset(5, 3);
        cfg.errordiffusion = c.method;
        far_neighbours_and_source(tgt, tim, 1, 1, 16, 8, 0);
        all_regs(1, 1, {{0, 0, 4, 0, 0, 0}});
        post_error_diffusion(cfg, tgt, tim, dif);
        std::vector<int> red, green, blue;
        for (int y = 1; y <= tgt.height; ++y)
            for (int x = 0; x < tim.largeur; ++x) {
                bool source = x == 1 && y == 1;
                red.push_back(tgt.paletteOriginale[x][y][0] - (source ? 16 : 100));
                green.push_back(tgt.paletteOriginale[x][y][1] - (source ? 8 : 100));
                blue.push_back(tgt.paletteOriginale[x][y][2] - (source ? 0 : 100));
            }
        EXPECT_EQ(red, std::vector<int>(c.red, c.red + 15)) << "method " << c.method;
        EXPECT_EQ(green, std::vector<int>(c.green, c.green + 15)) << "method " << c.method;
        EXPECT_EQ(blue, std::vector<int>(c.blue, c.blue + 15)) << "method " << c.method;
    }
}

TEST_F(ErrorDiffusion, SharesLeavingThePictureAreLost) {
    // Red error 16 from a source near an edge of the 5 x 3 picture; no share wraps
    // to the next line or comes back renormalised.
    struct Case {
        int method, sx, sy;
        int red[15];
    } cases[] = {
        {1, 4, 1, {0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 0, 0, 0, 0, 0}},  // last column
        {3, 3, 1, {0, 0, 0, 0, 2, 0, 0, 2, 2, 2, 0, 0, 0, 2, 0}},  // Atkinson, column before the last
        {1, 0, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}},  // last line, first column
        {3, 1, 2, {0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 2, 0, 0}},  // Atkinson, line before the last
    };
    for (const Case& c : cases) {
        reset(5, 3);
        cfg.errordiffusion = c.method;
        far_neighbours_and_source(tgt, tim, c.sx, c.sy, 16, 0, 0);
        all_regs(c.sx, c.sy, {{0, 0, 0, 0, 0, 0}});
        post_error_diffusion(cfg, tgt, tim, dif);
        tgt.paletteOriginale[c.sx][c.sy][0] += 100 - 16;  // the source itself reads 0
        EXPECT_EQ(red_received(100), std::vector<int>(c.red, c.red + 15))
            << "method " << c.method << " source " << c.sx << "," << c.sy;
    }
}

TEST_F(ErrorDiffusion, ExactMatchTakesThatRegisterAndSpreadsNothing) {
    every_target(51, 102, 153);
    for (int x = 0; x < tim.largeur; ++x)
        for (int y = 1; y <= tgt.height; ++y) {
            tgt.paletteOriginale[x][y][3] = 17;  // the second picture matches the second palette
            tgt.paletteOriginale[x][y][4] = 34;
            tgt.paletteOriginale[x][y][5] = 51;
            all_regs(x, y, {{0, 0, 0, 0, 0, 0}});
            reg(x, y, 9, {{51, 102, 153, 17, 34, 51}});
        }
    post_error_diffusion(cfg, tgt, tim, dif);
    for (int x = 0; x < tim.largeur; ++x)
        for (int y = 1; y <= tgt.height; ++y) {
            EXPECT_EQ(dif.paletteFloyd[y][x][3], 9);
            EXPECT_EQ(tgt.paletteOriginale[x][y][0], 51);
            // The second palette's colour of the register goes to fields 4..6.
            EXPECT_EQ(dif.paletteFloyd[y][x][4], 17);
            EXPECT_EQ(dif.paletteFloyd[y][x][6], 51);
        }
}

TEST_F(ErrorDiffusion, TiesGoToTheLowerRegister) {
    reset(1, 1);
    target(0, 1, 34, 0, 0);
    all_regs(0, 1, {{200, 200, 200, 0, 0, 0}});
    reg(0, 1, 5, {{51, 0, 0, 0, 0, 0}});
    reg(0, 1, 3, {{17, 0, 0, 0, 0, 0}});
    post_error_diffusion(cfg, tgt, tim, dif);
    EXPECT_EQ(dif.paletteFloyd[1][0][3], 3);
}

TEST_F(ErrorDiffusion, SmallErrorSumsAreDroppedAndFarColoursPassNothingOn) {
    // One pixel at column 0 against register colour (17, 17, 17); does column 1 get
    // 7/16 of its red error?
    struct Case {
        int r, g, b;
        bool spreads;
    } cases[] = {
        {22, 14, 17, false},  // errors (5, -3, 0): sum 2
        {20, 17, 17, false},  // sum 3
        {14, 17, 17, false},  // sum -3
        {21, 17, 17, true},   // errors (4, 0, 0)
        {13, 17, 17, true},   // sum -4
        {34, 17, 17, true},   // red 17 away
        {35, 17, 17, false},  // red 18 away: far colour
    };
    for (const Case& c : cases) {
        reset(2, 1);
        target(0, 1, c.r, c.g, c.b);
        target(1, 1, 17, 17, 17);
        all_regs(0, 1, {{17, 17, 17, 0, 0, 0}});
        post_error_diffusion(cfg, tgt, tim, dif);
        int received = tgt.paletteOriginale[1][1][0] - 17;
        EXPECT_EQ(received != 0, c.spreads) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(received, c.spreads ? static_cast<int>((7 * (c.r - 17)) * 0.0625) : 0);
        // Whatever happens to the error, the pixel shows its register's colour.
        EXPECT_EQ(dif.paletteFloyd[1][0][0], 17);
        EXPECT_EQ(dif.paletteFloyd[1][0][3], 0);
    }
}

TEST_F(ErrorDiffusion, FarColourKeepsTheRegistersColourInThePreviewFields) {
    reset(1, 1);
    target(0, 1, 100, 50, 50);
    all_regs(0, 1, {{255, 255, 255, 0, 0, 0}});
    reg(0, 1, 7, {{68, 51, 51, 0, 0, 0}});  // red 32 below the target
    cfg.pixpal = 3;                              // error limit 96, so only the far test acts
    post_error_diffusion(cfg, tgt, tim, dif);
    EXPECT_EQ(dif.paletteFloyd[1][0][3], 7);
    EXPECT_EQ(dif.paletteFloyd[1][0][0], 68);
    EXPECT_EQ(dif.paletteFloyd[1][0][1], 51);
    EXPECT_EQ(dif.paletteFloyd[1][0][2], 51);
}

// Column 0 pushes 7 of red into column 1, whose undiffused red 100 lies nearer to
// register 0 (60) and whose running red 107 lies nearer to register 1 (148).
TEST_F(ErrorDiffusion, ErrorLimitMatchesTheUndiffusedTargetAndPassesNothingOn) {
    struct Case {
        int pixpal_value, chosen;
        bool passes_on;
    } cases[] = {
        {1, 0, false},  // erreurinit 41 >= 32
        {3, 1, false},  // below 96, but 148 is a far colour
    };
    for (const Case& c : cases) {
        reset(3, 1);
        cfg.pixpal = c.pixpal_value;
        target(0, 1, 16, 0, 0);
        target(1, 1, 100, 0, 0);
        target(2, 1, 0, 0, 0);
        all_regs(1, 1, {{148, 0, 0, 0, 0, 0}});
        reg(1, 1, 0, {{60, 0, 0, 0, 0, 0}});
        post_error_diffusion(cfg, tgt, tim, dif);
        EXPECT_EQ(tgt.paletteOriginale[1][1][0], 107);
        EXPECT_EQ(dif.paletteOriginaleOld[1][1][0], 100);
        EXPECT_EQ(dif.paletteFloyd[1][1][3], c.chosen) << "pixpal " << c.pixpal_value;
        EXPECT_EQ(tgt.paletteOriginale[2][1][0], 0) << "pixpal " << c.pixpal_value;
    }
}

TEST_F(ErrorDiffusion, ErrorLimitDependsOnThePaletteCount) {
    // Without a companion picture both colours are compared as sums: target 40 per
    // channel against register sum 17 leaves errors of 23 (erreurinit 69), while
    // the first colour alone is within 3 of the target.
    struct Case {
        int pixpal_value;
        bool spreads;
    } cases[] = {{1, false}, {3, true}};
    for (const Case& c : cases) {
        reset(2, 1);
        cfg.pixpal = c.pixpal_value;
        for (int ch = 0; ch < 6; ++ch) tgt.paletteOriginale[0][1][ch] = 20;
        all_regs(0, 1, {{17, 17, 17, 0, 0, 0}});
        post_error_diffusion(cfg, tgt, tim, dif);
        EXPECT_EQ(tgt.paletteOriginale[1][1][0] != 0, c.spreads) << "pixpal " << c.pixpal_value;
        EXPECT_EQ(tgt.paletteOriginale[1][1][3], 0);  // the second picture is never changed
    }
}

TEST_F(ErrorDiffusion, CompanionPictureIsComparedChannelByChannel) {
    // Registers 0 and 1 have the same sums; only the two-picture distance tells
    // them apart.
    struct Case {
        int bis, chosen;
    } cases[] = {{0, 0}, {1, 1}};
    for (const Case& c : cases) {
        reset(1, 1);
        tgt.bis_method = c.bis;
        tgt.paletteOriginale[0][1][3] = 17;
        all_regs(0, 1, {{255, 255, 255, 255, 255, 255}});
        reg(0, 1, 0, {{17, 0, 0, 0, 0, 0}});
        reg(0, 1, 1, {{0, 0, 0, 17, 0, 0}});
        post_error_diffusion(cfg, tgt, tim, dif);
        EXPECT_EQ(dif.paletteFloyd[1][0][3], c.chosen) << "bis_method " << c.bis;
        EXPECT_EQ(dif.paletteFloyd[1][0][4], c.chosen ? 17 : 0);
    }
}

TEST_F(ErrorDiffusion, TwoPalettesWithoutPairsLeaveTheResultZero) {
    cfg.pixpal = 2;
    every_target(99, 98, 97);
    for (int x = 0; x < tim.largeur; ++x)
        for (int y = 1; y <= tgt.height; ++y) all_regs(x, y, {{17, 17, 17, 17, 17, 17}});
    post_error_diffusion(cfg, tgt, tim, dif);
    for (int x = 0; x < tim.largeur; ++x)
        for (int y = 1; y <= tgt.height; ++y) {
            for (int f = 0; f < kFields; ++f) EXPECT_EQ(dif.paletteFloyd[y][x][f], 0);
            EXPECT_EQ(dif.paletteOriginaleOld[y][x][0], 99);  // the copy is still taken
        }
}

// Lines are diffused on several threads at once, each behind the line above; every
// pixel must still receive exactly the error of the line-after-line order. A
// picture of random targets with registers close to them, so that most pixels
// pass error on, is diffused on one thread and on several, for every kernel,
// without and with a companion picture.
TEST_F(ErrorDiffusion, SeveralThreadsGiveTheOneThreadResult) {
    struct Result {
        std::vector<int> floyd, targets;
    };
    auto diffuse = [&](int kernel, int bis, int thread_count) {
        tim.largeur = 64;
        tgt.height = 40;
        cfg.pixpal = 1;
        cfg.errordiffusion = kernel;
        tgt.bis_method = bis;
        cfg.threads = thread_count;
        unsigned seed_value = 12345;
        auto next = [&seed_value] {
            seed_value = seed_value * 1103515245u + 12345u;
            return static_cast<int>((seed_value >> 16) % 256);
        };
        // Registers a few steps off the targets: the errors stay under every limit.
        for (int y = 1; y <= tgt.height; ++y)
            for (int x = 0; x < tim.largeur; ++x) {
                for (int c = 0; c < 6; ++c) tgt.paletteOriginale[x][y][c] = 20 + next() / 2;
                for (int r = 0; r < kRegisters; ++r)
                    for (int ch = 0; ch < 6; ++ch)
                        dif.palette1ereOptimisation[y][x][ch][r] = tgt.paletteOriginale[x][y][ch] + next() % 9 - 4;
            }
        post_error_diffusion(cfg, tgt, tim, dif);
        Result out;
        for (int y = 1; y <= tgt.height; ++y)
            for (int x = 0; x < tim.largeur; ++x) {
                for (int f = 0; f < 7; ++f) out.floyd.push_back(dif.paletteFloyd[y][x][f]);
                for (int c = 0; c < 3; ++c) out.targets.push_back(tgt.paletteOriginale[x][y][c]);
            }
        return out;
    };
    for (int kernel = 1; kernel <= 3; ++kernel)
        for (int bis = 0; bis <= 1; ++bis) {
            SCOPED_TRACE(testing::Message() << "kernel " << kernel << ", companion " << bis);
            const Result one = diffuse(kernel, bis, 1);
            for (int thread_count : {2, 5, 16}) {
                const Result many = diffuse(kernel, bis, thread_count);
                EXPECT_TRUE(many.floyd == one.floyd) << thread_count << " threads: other registers";
                EXPECT_TRUE(many.targets == one.targets) << thread_count << " threads: other running targets";
            }
        }
}

}  // namespace
