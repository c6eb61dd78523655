// Colour codes and Atari colour words.
#include <gtest/gtest.h>

#include "prep/prep.h"
#include "test_support.h"

namespace {

// The state as a run starts, on the grid of 17 unless a test sets another step.
class ColourModel : public testsupport::EncoderTest {
protected:
    void set_step(int step) {
        tgt.nbbitsround = step;
        tgt.nbbitsroundint = step;
    }
};

TEST_F(ColourModel, LevelsTakeTheLowerLevelHalfWayAndCapAt15) {
    struct Case {
        int step, value, level;
    } cases[] = {
        {16, 8, 0}, {16, 24, 1}, {16, 9, 1}, {16, 248, 15}, {16, 249, 15}, {16, 255, 15},
        {17, 0, 0}, {17, 8, 0}, {17, 9, 1}, {17, 255, 15}, {17, 136, 8},
    };
    for (const Case& c : cases) {
        set_step(c.step);
        EXPECT_EQ(colour_level(tgt, c.value), c.level) << "step " << c.step << " value " << c.value;
    }
}

TEST_F(ColourModel, CodePacksRedGreenBlueLevels) {
    EXPECT_EQ(colour_code(tgt, 255, 0, 17), 15 * 256 + 0 * 16 + 1);
    EXPECT_EQ(colour_code(tgt, 255, 255, 255), 4095);
}

TEST_F(ColourModel, ColourAndPairCodesSplitBackIntoTheirLevels) {
    // Channels 0..2: red, green, blue of the first colour; 3..5 of the second,
    // which a pair code holds times 4096.
    struct Case {
        int code;
        int levels[6];
    } cases[] = {
        {code_of(10, 11, 12), {10, 11, 12, 0, 0, 0}},
        {code_of(10, 11, 12) + code_of(1, 2, 3) * 4096, {10, 11, 12, 1, 2, 3}},
        {code_of(0, 0, 0) + code_of(15, 0, 15) * 4096, {0, 0, 0, 15, 0, 15}},
        {0xFFFFFF, {15, 15, 15, 15, 15, 15}},
    };
    for (const Case& c : cases)
        for (int ch = 0; ch < 6; ++ch) EXPECT_EQ(code_level(c.code, ch), c.levels[ch]) << c.code << " channel " << ch;
}

TEST_F(ColourModel, OnTheGridOf16EveryChannelCapsAt15) {
    set_step(16);
    EXPECT_EQ(colour_code(tgt, 249, 0, 0), 15 * 256);
    EXPECT_EQ(colour_code(tgt, 0, 252, 0), 15 * 16);
    EXPECT_EQ(colour_code(tgt, 0, 0, 255), 15);
    EXPECT_EQ(colour_code(tgt, 24, 8, 40), 1 * 256 + 0 * 16 + 2);  // half-way values take the lower level
    EXPECT_EQ(atari_colour_word(tgt, 240, 255, 16), 0x0FF8);
}

TEST_F(ColourModel, AtariWordStoresTheLowestLevelBitInBit3) {
    EXPECT_EQ(atari_colour_word(tgt, 255, 255, 255), 0x0FFF);
    EXPECT_EQ(atari_colour_word(tgt, 255, 0, 0), 0x0F00);
    EXPECT_EQ(atari_colour_word(tgt, 0, 0, 17), 0x0008);
    EXPECT_EQ(atari_colour_word(tgt, 255, 0, 17), 0x0F08);    // levels 15, 0, 1
    EXPECT_EQ(atari_colour_word(tgt, 14 * 17, 8 * 17, 0), 0x0740);
}

}  // namespace
