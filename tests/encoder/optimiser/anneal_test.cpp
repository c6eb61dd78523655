// annealVek on tiny blocks: the generator, the first record, blocks that cost
// nothing, ties and columns without an optimised slot.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tiny_block.h"

namespace {

constexpr int kLine = 5;

class AnnealTest : public testsupport::EncoderTest {
protected:
    void SetUp() override { tiny::default_parameters(tune); }

    // Every pixel of the block shows (3, 6, 9), also the most frequent colour.
    void paint_uniform(int width) {
        for (int x = 1; x <= width; ++x) tiny::set_pixel(tgt, x, kLine, 51, 102, 153);
        stats.vecteurglobalbest[3] = 3;
        stats.vecteurglobalbest[6] = 6;
        stats.vecteurglobalbest[9] = 9;
    }
};

using Generator = testsupport::EncoderTest;

TEST_F(Generator, FirstValuesForTheBlockSeed) {
    o.rand.seed(2394);
    const int expected[] = {7856, 16524, 25824, 3866, 27642, 7972};
    for (int v : expected) EXPECT_EQ(o.rand.next(), v);
}

// The odd-draw helper runs interleaved streams: it must give the draws one after
// the other make, and leave the generator where they leave it, for counts below,
// at and around multiples of its stream count.
TEST_F(Generator, OddDrawsAreTheDrawsOneAfterTheOther) {
    for (int count : {0, 1, 7, 15, 16, 17, 23, 24, 25, 64, 749, 1000}) {
        o.rand.seed(2394 + count);
        std::vector<bool> expected;
        for (int i = 0; i < count; ++i) expected.push_back(o.rand.next() % 2 != 0);
        const int next = o.rand.next();
        o.rand.seed(2394 + count);
        std::unique_ptr<bool[]> odd(new bool[count + 1]);
        o.rand.odd(count, odd.get());
        for (int i = 0; i < count; ++i) EXPECT_EQ(odd[i], expected[i]) << "draw " << i << " of " << count;
        EXPECT_EQ(o.rand.next(), next) << "after " << count << " draws";
    }
}

TEST_F(AnnealTest, ABlockThatCostsNothingIsRecordedAndNotExplored) {
    tiny::set_layout(tim, 6, {{1, 4}, {3, 6}});
    tiny::set_block(blk, o, kLine);
    paint_uniform(6);
    o.nb_loop_fast = 12345;
    o.rand.seed(2394);
    EXPECT_EQ(annealVek(in, rec, o), 0);
    EXPECT_EQ(tiny::draws_since(o, 2394, 100), tim.limit);  // one draw per slot, no move
    EXPECT_EQ(o.nb_loop_fast, 12345);
    EXPECT_EQ(o.bestdistancemoyenne, 0);
    EXPECT_EQ(o.nbiteration_moindrescarres, 3);
    for (int x = 1; x <= 6; ++x) {
        EXPECT_EQ(rec.palettesaved[kLine][x].distance, 0);
        // Columns 3 and 4 see both slots at the same cost: the lower one wins.
        EXPECT_EQ(rec.palettesaved[kLine][x].segment, x <= 4 ? 2 : 3) << "column " << x;
    }
    for (int s = 2; s <= 3; ++s) {
        const int* saved = rec.vecteurfinalsaved[s][kLine];
        EXPECT_EQ(saved[0], 0);
        EXPECT_EQ(saved[1], 51);
        EXPECT_EQ(saved[2], 102);
        EXPECT_EQ(saved[3], 153);
        for (int f = 4; f <= 11; ++f) EXPECT_EQ(saved[f], 0) << "field " << f;
        EXPECT_EQ(o.unik_colors_global_id[tim.limit + 2][saved[12]], tiny::code(3, 6, 9));
    }
}

TEST_F(AnnealTest, ColumnsWithoutAnOptimisedSlotShowSlotZeroAtNoCost) {
    // Columns 1 and 2 are bright but no optimised slot shows there.
    tiny::set_layout(tim, 6, {{3, 6}});
    tiny::set_block(blk, o, kLine);
    paint_uniform(6);
    tiny::set_pixel(tgt, 1, kLine, 255, 255, 255);
    tiny::set_pixel(tgt, 2, kLine, 255, 255, 255);
    o.paletteres02[0][1] = 9;
    o.paletteres12[0][1] = 999;
    o.rand.seed(2394);
    annealVek(in, rec, o);
    EXPECT_EQ(o.bestdistancemoyenne, 0);
    for (int x = 1; x <= 2; ++x) {
        EXPECT_EQ(rec.palettesaved[kLine][x].segment, 0);
        EXPECT_EQ(rec.palettesaved[kLine][x].distance, 0);
    }
}

TEST_F(AnnealTest, TheExplorationImprovesAPoorRandomPaletteAndRecordsIt) {
    // Slot 2 (columns 1..4) draws its first entry, white, from the first number
    // after the block seed; three of its pixels are (1, 2, 3) with red 3 too high.
    // Slot 3 (columns 5..8) shows one exact colour.
    tiny::set_layout(tim, 8, {{1, 4}, {5, 8}});
    tiny::set_block(blk, o, kLine);
    tiny::set_pixel(tgt, 1, kLine, 255, 255, 255);
    for (int x = 2; x <= 4; ++x) tiny::set_pixel(tgt, x, kLine, 20, 34, 51);
    for (int x = 5; x <= 8; ++x) tiny::set_pixel(tgt, x, kLine, 0, 85, 170);
    o.rand.seed(2394);
    annealVek(in, rec, o);
    EXPECT_GT(o.secouru_nb, 0);
    // Best: (1, 2, 3) on slot 2. White shown darker costs a quarter of
    // 3 x 238^2 + 6 x 221^2 + 204^2 = 504594; red 3 too high a quarter of 27.
    const long long best = 504594 / 4 + 3 * (27 / 4);
    EXPECT_EQ(o.bestdistancemoyenne, best);
    long long saved = 0;
    for (int x = 1; x <= 8; ++x) {
        saved += rec.palettesaved[kLine][x].distance;
        EXPECT_EQ(rec.palettesaved[kLine][x].segment, x <= 4 ? 2 : 3);
    }
    EXPECT_EQ(saved, best);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][1], 17);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][2], 34);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][3], 51);
    EXPECT_EQ(o.nbiteration_moindrescarres, 2);
}

}  // namespace
