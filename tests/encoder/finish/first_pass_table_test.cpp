// The first-pass palette table, filled line by line from the block record.
#include <gtest/gtest.h>

#include "../optimiser/tiny_block.h"
#include "finish/finish.h"
#include "test_support.h"

namespace {

using FirstPassTable = testsupport::EncoderTest;

constexpr int kUntouched = 255;  // no record value below

TEST_F(FirstPassTable, FillsTheRegistersOfVisibleSlotsOnEveryPictureLine) {
    // Three columns; slot 2 (register 5) on columns 1..2, slot 3 (register 7) on
    // 2..3; records on lines 0 .. 2 of a picture of one line.
    tiny::set_layout(tim, 3, {{1, 2}, {2, 3}});
    tgt.height = 1;
    tim.paletteFinale[2] = 5;
    tim.paletteFinale[3] = 7;
    for (int y = 0; y <= 2; ++y)
        for (int s = 2; s <= 3; ++s)
            for (int f = 1; f <= 6; ++f) rec.vecteurfinalsaved[s][y][f] = 100 * y + 10 * s + f;
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int ch = 0; ch < 6; ++ch)
                for (int r = 0; r < 16; ++r) dif.palette1ereOptimisation[y][x][ch][r] = kUntouched;
    fill_first_pass_lines(tgt, tim, rec, dif, 0, 2);
    for (int ch = 0; ch < 6; ++ch) {
        EXPECT_EQ(dif.palette1ereOptimisation[1][0][ch][5], 100 + 20 + 1 + ch);
        EXPECT_EQ(dif.palette1ereOptimisation[1][1][ch][5], 100 + 20 + 1 + ch);
        EXPECT_EQ(dif.palette1ereOptimisation[1][1][ch][7], 100 + 30 + 1 + ch);
        EXPECT_EQ(dif.palette1ereOptimisation[1][2][ch][7], 100 + 30 + 1 + ch);
        EXPECT_EQ(dif.palette1ereOptimisation[1][0][ch][7], kUntouched);  // slot 3 is not visible at column 1
        EXPECT_EQ(dif.palette1ereOptimisation[1][2][ch][5], kUntouched);
        // Lines 0 and 2 lie outside the picture.
        EXPECT_EQ(dif.palette1ereOptimisation[0][0][ch][5], kUntouched);
        EXPECT_EQ(dif.palette1ereOptimisation[2][0][ch][5], kUntouched);
    }
}

TEST_F(FirstPassTable, TakesEachLineFromItsOwnRecord) {
    tiny::set_layout(tim, 1, {{1, 1}});
    tgt.height = 3;
    tim.paletteFinale[2] = 4;
    for (int y = 1; y <= 3; ++y) rec.vecteurfinalsaved[2][y][1] = 17 * y;
    fill_first_pass_lines(tgt, tim, rec, dif, 1, 3);
    for (int y = 1; y <= 3; ++y) EXPECT_EQ(dif.palette1ereOptimisation[y][0][0][4], 17 * y) << "line " << y;
}

}  // namespace
