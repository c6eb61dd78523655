// Candidate lists of the one-palette modes on tiny blocks.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tiny_block.h"

namespace {

using tiny::code;

class CandidatesTest : public testsupport::EncoderTest {
protected:
    void SetUp() override { tiny::default_parameters(tune); }

    std::vector<int> codes(int s) {
        std::vector<int> out;
        for (int k = 1; k <= o.unik_colors_segment_nb[s]; ++k) out.push_back(o.unik_colors_global_id[s][k]);
        return out;
    }
    std::vector<int> global_indices(int s) {
        std::vector<int> out;
        for (int k = 1; k <= o.unik_colors_segment_nb[s]; ++k) out.push_back(o.unik_colors_id_segmenttotal[s][k]);
        return out;
    }
};

// Six columns, slot 2 on columns 1..3 and slot 3 on 3..6; the picture repeats
// two colours, has one with remainders and black; the most frequent colour is (7, 8, 9).
void paint_small_line(Targets& tgt, ColourStats& stats, int y) {
    tiny::set_pixel(tgt, 1, y, 17, 34, 51);
    tiny::set_pixel(tgt, 2, y, 17, 34, 51);
    tiny::set_pixel(tgt, 3, y, 68, 68, 68);
    tiny::set_pixel(tgt, 4, y, 68, 68, 68);
    // Red 91 = 85 + 6 leans up, green 80 = 85 - 5 leans down, blue 88 = 85 + 3 is
    // under a quarter step: nearest (5, 5, 5), second (6, 4, 5).
    tiny::set_pixel(tgt, 5, y, 91, 80, 88);
    tiny::set_pixel(tgt, 6, y, 0, 0, 0);
    stats.vecteurglobalbest[3] = 7;
    stats.vecteurglobalbest[6] = 8;
    stats.vecteurglobalbest[9] = 9;
}

TEST_F(CandidatesTest, ListsHoldOneEntryPerPixelThenTheNewSecondLevels) {
    tiny::set_layout(tim, 6, {{1, 3}, {3, 6}});
    tiny::set_block(blk, o, 5);
    paint_small_line(tgt, stats, 5);
    build_candidates_one_palette(in, o);
    const int g = tim.limit + 2;
    // The global list: the six pixels, black and the most frequent colour for the
    // two extra columns, then the second levels of pixel 5.
    EXPECT_EQ(codes(g), (std::vector<int>{code(1, 2, 3), code(1, 2, 3), code(4, 4, 4), code(4, 4, 4), code(5, 5, 5), 0,
                                          0, code(7, 8, 9), code(6, 4, 5)}));
    EXPECT_EQ(global_indices(g), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A slot's entries point at the last global entry of the same code.
    EXPECT_EQ(codes(2), (std::vector<int>{code(1, 2, 3), code(1, 2, 3), code(4, 4, 4)}));
    EXPECT_EQ(global_indices(2), (std::vector<int>{2, 2, 4}));
    EXPECT_EQ(codes(3), (std::vector<int>{code(4, 4, 4), code(4, 4, 4), code(5, 5, 5), 0, code(6, 4, 5)}));
    EXPECT_EQ(global_indices(3), (std::vector<int>{4, 4, 5, 7, 9}));
    EXPECT_EQ(o.unik_colors_freq[2][code(1, 2, 3)], 2);
    // Segments 0 and 1 show nowhere in this layout: empty lists.
    EXPECT_EQ(o.unik_colors_segment_nb[0], 0);
    EXPECT_EQ(o.unik_colors_segment_nb[1], 0);
}

TEST_F(CandidatesTest, FixedSlotsTakeTheirColourOncePerPixelAndLine) {
    tiny::set_layout(tim, 6, {{1, 3}, {3, 6}}, true);
    tiny::set_block(blk, o, 5, 0, 1);
    paint_small_line(tgt, stats, 5);
    paint_small_line(tgt, stats, 6);
    build_candidates_one_palette(in, o);
    // Six pixels on two lines; black and the most frequent colour repeated, then
    // the pixels' own colours that the global list knows.
    std::vector<int> black = codes(0), frequent = codes(1);
    ASSERT_GE(black.size(), 12u);
    EXPECT_EQ(std::vector<int>(black.begin(), black.begin() + 12), std::vector<int>(12, 0));
    EXPECT_EQ(std::vector<int>(frequent.begin(), frequent.begin() + 12), std::vector<int>(12, code(7, 8, 9)));
    EXPECT_EQ(o.unik_colors_segment_nb[tim.limit + 2], 2 * 8 + 1);
    EXPECT_EQ(o.unik_colors_segment_nb[2], 2 * 3);
}

TEST_F(CandidatesTest, SecondLevelsOnTheGridOf16AndTheLevelCap) {
    tgt.nbbitsround = 16.0;
    tgt.nbbitsroundint = 16;
    tiny::set_layout(tim, 2, {{1, 2}});
    tiny::set_block(blk, o, 5);
    // 64 = 16 x 4 leans one level down, 192 = 16 x 12 two levels down (the fixed
    // 17 of the rule); 255 gives level 16 before the cap.
    tiny::set_pixel(tgt, 1, 5, 64, 192, 0);
    tiny::set_pixel(tgt, 2, 5, 255, 255, 255);
    build_candidates_one_palette(in, o);
    EXPECT_EQ(codes(2), (std::vector<int>{code(4, 12, 0), code(15, 15, 15), code(3, 10, 0), code(14, 14, 14)}));
}

TEST_F(CandidatesTest, ListsStopAt4000AndDropCodesMissingFromTheGlobalList) {
    // Six lines of 416 pixels whose targets are black (as pre-dithering may leave
    // them) while the picture itself holds 2496 different colours, each leaning
    // towards the next level: the global list fills up with their nearest and
    // second levels, and the slot keeps only the codes the global list has.
    tiny::set_layout(tim, 416, {{1, 416}});
    tiny::set_block(blk, o, 10, -2, 3);
    auto raw = [&](int level) { return level < 15 ? 17 * level + 6 : 255; };
    for (int y = 8; y <= 13; ++y)
        for (int x = 1; x <= 416; ++x) {
            int i = (y - 8) * 416 + x - 1;
            tiny::set_pixel(tgt, x, y, 0, 0, 0);
            tgt.paletteOriginaleR[x - 1][y] = static_cast<uint8_t>(raw(i >> 8));
            tgt.paletteOriginaleV[x - 1][y] = static_cast<uint8_t>(raw((i >> 4) & 15));
            tgt.paletteOriginaleB[x - 1][y] = static_cast<uint8_t>(raw(i & 15));
        }
    build_candidates_one_palette(in, o);
    const int g = tim.limit + 2;
    ASSERT_EQ(o.unik_colors_segment_nb[g], kCandidateCap);
    std::vector<int> global_codes = codes(g);
    std::set<int> in_global(global_codes.begin(), global_codes.end());
    int slot_entries = o.unik_colors_segment_nb[2];
    EXPECT_EQ(slot_entries, 6 * 416 + static_cast<int>(in_global.size()) - 1);  // black is there already
    for (int k = 1; k <= slot_entries; ++k) {
        int n = o.unik_colors_id_segmenttotal[2][k];
        ASSERT_GE(n, 1) << "entry " << k;
        EXPECT_EQ(o.unik_colors_global_id[g][n], o.unik_colors_global_id[2][k]);
    }
    // Colours seen by the slot but missing from the global list stay marked only.
    EXPECT_EQ(o.unik_colors_freq[2][code(9, 11, 15)], 1);
    EXPECT_EQ(in_global.count(code(9, 11, 15)), 0u);
}

TEST_F(CandidatesTest, ASegmentWithoutColumnsHasNoEntries) {
    tiny::set_layout(tim, 4, {{1, 4}, {1, 0}});
    tiny::set_block(blk, o, 5);
    for (int x = 1; x <= 4; ++x) tiny::set_pixel(tgt, x, 5, 17, 17, 17);
    build_candidates_one_palette(in, o);
    EXPECT_EQ(o.unik_colors_segment_nb[3], 0);
    EXPECT_EQ(o.unik_colors_segment_nb[2], 4);
}

}  // namespace
