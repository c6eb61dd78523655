// Loading of the two pictures and the colour-step detection.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "optimiser_state.h"
#include "prep/prep.h"
#include "test_support.h"

namespace {

using testsupport::Rgb;

// Builds both pictures in memory and loads them, so a test describes its pixels by column and line
// and needs no file on disk.
class LoadPicturesTest : public testsupport::EncoderTest {
protected:
    // BMP buffers of `width` x `lines`, bottom row first, blue-green-red; colour(x, y)
    // gives column x (0-based) of picture line y (1 = top).
    void load(int width, int lines, const std::function<Rgb(int, int)>& colour,
              const std::function<Rgb(int, int)>& second = [](int, int) { return Rgb{0, 0, 0}; }) {
        // The buffers hold pixels only, so the width and the number of lines must be set before
        // load_pictures runs.
        tim.largeur = width;
        tgt.height = lines;
        first.assign(width * lines * 3, 0);
        other.assign(width * lines * 3, 0);
        for (int y = 1; y <= lines; ++y)
            for (int x = 0; x < width; ++x) {
                size_t at = (static_cast<size_t>(lines - y) * width + x) * 3;
                Rgb c = colour(x, y), d = second(x, y);
                first[at] = static_cast<unsigned char>(c.b);
                first[at + 1] = static_cast<unsigned char>(c.g);
                first[at + 2] = static_cast<unsigned char>(c.r);
                other[at] = static_cast<unsigned char>(d.b);
                other[at + 1] = static_cast<unsigned char>(d.g);
                other[at + 2] = static_cast<unsigned char>(d.r);
            }
        load_pictures(cfg, tgt, tim, ln, first.data(), other.data());
    }

    // Kept as members so that a test can still look at the raw bytes after loading.
    std::vector<unsigned char> first, other;
};

TEST_F(LoadPicturesTest, LineOneIsTheLastBmpRowAndVecteurinitStartsAtColumnOne) {
    // Set to 16 beforehand so that the 17 found after loading proves a reset and not an untouched
    // value.
    tgt.nbbitsround = 16.0;
    load(3, 2, [&](int x, int y) { return Rgb{10 * y + x, 100 + x, 200 + y}; },
         [&](int x, int y) { return Rgb{50 + x, 60 + y, 70}; });
    EXPECT_EQ(tgt.nbbitsround, 17.0);  // loading starts on the grid of 17
    EXPECT_EQ(first[(1 * 3 + 0) * 3 + 2], 10);  // line 1, column 0 is in the last row
    for (int y = 1; y <= 2; ++y)
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE("column " + std::to_string(x) + " line " + std::to_string(y));
            EXPECT_EQ(tgt.paletteOriginaleR[x][y], 10 * y + x);
            EXPECT_EQ(tgt.paletteOriginaleV[x][y], 100 + x);
            EXPECT_EQ(tgt.paletteOriginaleB[x][y], 200 + y);
            EXPECT_EQ(tgt.paletteOriginaleR2[x][y], 50 + x);
            // Fields 0 to 2 come from the first picture and 3 to 5 from the second. vecteurinit
            // holds the same values one column and one field further on.
            const int want[6] = {10 * y + x, 100 + x, 200 + y, 50 + x, 60 + y, 70};
            for (int f = 0; f < 6; ++f) {
                EXPECT_EQ(tgt.paletteOriginale[x][y][f], want[f]);
                EXPECT_EQ(tgt.vecteurinit[x + 1][y][f + 1], want[f]);
            }
        }
}

// The grid of 16 is chosen only when every sample fits it: black does, while a channel at 255 = 17
// x 15 does not. With a single line nothing is sampled, and the 17 set by loading stays.
TEST_F(LoadPicturesTest, ColourStepDetection) {
    struct Case {
        const char* name;
        int lines;
        std::function<Rgb(int, int)> colour;
        int step;
    } cases[] = {
        {"levels 0, 16 .. 240", 20, [&](int x, int y) { return Rgb{16 * (x % 16), 16 * (y % 16), 240}; }, 16},
        {"one value 255 among multiples of 16", 20, [&](int x, int) { return Rgb{255, 16 * (x % 16), 0}; }, 17},
        {"all black", 20, [&](int, int) { return Rgb{0, 0, 0}; }, 16},
        {"grid of 17", 20, [&](int x, int y) { return Rgb{17 * (x % 16), 17 * (y % 16), 34}; }, 17},
        {"one line: no samples", 1, [&](int, int) { return Rgb{0, 0, 0}; }, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading puts the step back to 17, so a case that found 16 does not influence the next
        // one.
        load(32, c.lines, c.colour);
        detect_colour_step(cfg, tgt, tim);
        // The step is held both as an integer and as a floating-point number, and the two must
        // agree.
        EXPECT_EQ(tgt.nbbitsroundint, c.step);
        EXPECT_EQ(tgt.nbbitsround, static_cast<double>(c.step));
    }
}

}  // namespace
