// Line-block geometry for every --blockoflines value, and the refusal of pictures
// whose last block would run past the working arrays.
#include <gtest/gtest.h>

#include <string>

#include "frontend/frontend.h"
#include "test_support.h"

namespace {

// Checks how a picture's height is cut into blocks of lines around a reference line, and when that
// cut is refused. Each case goes through set_up, which fills the fixture's shared cfg and tgt,
// runs setup_line_blocks and keeps its printed text and error lines. The first test walks the
// resulting blocks the way a loop over the picture would, and the second probes heights on both
// sides of the limit of 285 lines.
class LineBlocks : public testsupport::EncoderTest {
protected:
    // Runs the set-up and returns its exit code; the printed text goes to `out`.
    int set_up(int blockoflines, int lines) {
        cfg.ligneX3 = blockoflines;
        tgt.height = lines;
        cfg.arg = "photo.bmp";
        testing::internal::CaptureStdout();
        int rc = setup_line_blocks(cfg, tgt, blk, ln, err);
        std::fflush(stdout);
        out = testing::internal::GetCapturedStdout();
        errors = err.take();
        return rc;
    }

    std::string out, errors;
};

TEST_F(LineBlocks, GeometryOf200Lines) {
    struct Case {
        int ligneX3, first_reference, minus, maxus, lines;
        int last_reference, blocks;
    } cases[] = {
        {0, 1, 0, 0, 1, 200, 200},  {1, 1, 0, 0, 1, 200, 200},  {2, 1, 0, 1, 2, 201, 101},
        {3, 2, -1, 1, 3, 200, 67},  {4, 2, -1, 2, 4, 202, 51},  {5, 2, -2, 2, 5, 202, 41},
        {6, 3, -2, 3, 6, 201, 34},  {7, 1, 0, 0, 1, 200, 200},  {8, 1, 0, 0, 1, 200, 200},
        {9, 1, 0, 0, 1, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ligneX3 " << c.ligneX3);
        ASSERT_EQ(set_up(c.ligneX3, 200), 0);
        EXPECT_EQ(blk.hauteurdebut, c.first_reference);
        EXPECT_EQ(blk.hhh_minus, c.minus);
        EXPECT_EQ(blk.hhh_maxus, c.maxus);
        EXPECT_EQ(blk.hauteursegment, c.lines);
        EXPECT_EQ(blk.hauteurfinale, 200);
        int blocks = 0, last = 0;
        // The bound lets a block start past the last line when it is needed to cover it. With
        // ligneX3 4 the references run 2, 6, ... up to 202, the last value below 200 + 4, which
        // makes 51 blocks.
        for (int ref = blk.hauteurdebut; ref < blk.hauteurfinale + blk.hauteursegment; ref += blk.hauteursegment) {
            ++blocks;
            last = ref;
        }
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(last, c.last_reference);
        EXPECT_GE(last + blk.hhh_maxus, 200) << "the last block must reach the last line";
        const std::string line = "ligneX3=" + std::to_string(c.ligneX3) + " hhh_minus=" + std::to_string(c.minus) +
                                 " hhh_maxus=" + std::to_string(c.maxus) +
                                 " hauteursegment=" + std::to_string(c.lines) + " \n";
        EXPECT_EQ(out, line);
        EXPECT_EQ(errors, "");
    }
}

TEST_F(LineBlocks, LastBlockMustStayWithinLine285) {
    struct Case {
        int ligneX3, lines, last_line;  // last_line 0: accepted
    } cases[] = {
        {1, 285, 0},   {1, 1, 0},     {2, 283, 0},   {2, 284, 286}, {2, 285, 286}, {3, 284, 0},
        {3, 285, 288}, {4, 282, 0},   {4, 283, 288}, {5, 282, 0},   {5, 283, 289}, {6, 279, 0},
        {6, 280, 288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ligneX3 " << c.ligneX3 << " lines " << c.lines);
        const int rc = set_up(c.ligneX3, c.lines);
        if (c.last_line == 0) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(errors, "");
            continue;
        }
        EXPECT_EQ(rc, 1);
        // The block size is read back from blk, so the geometry has to be filled in even when the
        // picture is refused.
        EXPECT_EQ(errors, "tavrim: photo.bmp: picture too tall for blocks of " + std::to_string(blk.hauteursegment) +
                           " lines: its last block reaches line " + std::to_string(c.last_line) + ", above 285\n");
        EXPECT_NE(out.find("ligneX3="), std::string::npos) << "the block line comes first";
    }
}

}  // namespace
