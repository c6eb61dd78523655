// Candidate lists of the one-palette modes on tiny blocks.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tiny_block.h"

namespace {

using tiny::code;

class CandidatesTest : public ::testing::Test {
protected:
    void SetUp() override { tiny::default_parameters(); }

    static std::vector<int> codes(int s) {
        std::vector<int> out;
        for (int k = 1; k <= st->unik_colors_segment_nb[s]; ++k) out.push_back(st->unik_colors_global_id[s][k]);
        return out;
    }
    static std::vector<int> global_indices(int s) {
        std::vector<int> out;
        for (int k = 1; k <= st->unik_colors_segment_nb[s]; ++k) out.push_back(st->unik_colors_id_segmenttotal[s][k]);
        return out;
    }
};

// Six columns, slot 2 on columns 1..3 and slot 3 on 3..6; the picture repeats
// two colours, has one with remainders and black; the most frequent colour is (7, 8, 9).
void paint_small_line(int y) {
    tiny::set_pixel(1, y, 17, 34, 51);
    tiny::set_pixel(2, y, 17, 34, 51);
    tiny::set_pixel(3, y, 68, 68, 68);
    tiny::set_pixel(4, y, 68, 68, 68);
    // Red 91 = 85 + 6 leans up, green 80 = 85 - 5 leans down, blue 88 = 85 + 3 is
    // under a quarter step: nearest (5, 5, 5), second (6, 4, 5).
    tiny::set_pixel(5, y, 91, 80, 88);
    tiny::set_pixel(6, y, 0, 0, 0);
    vecteurglobalbest[3] = 7;
    vecteurglobalbest[6] = 8;
    vecteurglobalbest[9] = 9;
}

TEST_F(CandidatesTest, ListsHoldOneEntryPerPixelThenTheNewSecondLevels) {
    tiny::set_layout(6, {{1, 3}, {3, 6}});
    tiny::set_block(5);
    paint_small_line(5);
    build_candidates_one_palette();
    const int g = limit + 2;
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
    EXPECT_EQ(st->unik_colors_freq[2][code(1, 2, 3)], 2);
    // Segments 0 and 1 show nowhere in this layout: empty lists.
    EXPECT_EQ(st->unik_colors_segment_nb[0], 0);
    EXPECT_EQ(st->unik_colors_segment_nb[1], 0);
}

TEST_F(CandidatesTest, MidpointsOfEntriesTwoLevelsApartWhenAsked) {
    tiny::set_layout(6, {{1, 3}, {3, 6}});
    tiny::set_block(5);
    paint_small_line(5);
    dist_newcolor = 4;  // threshold lroundf(4 x 0.5) = 2: only entries exactly 2 levels apart
    build_candidates_one_palette();
    const int g = limit + 2;
    // (5,5,5) and (6,4,5) give (6,5,5), halves rounding up; the reverse pair finds it present.
    EXPECT_EQ(codes(g), (std::vector<int>{code(1, 2, 3), code(1, 2, 3), code(4, 4, 4), code(4, 4, 4), code(5, 5, 5), 0,
                                          0, code(7, 8, 9), code(6, 4, 5), code(6, 5, 5)}));
    EXPECT_EQ(codes(3),
              (std::vector<int>{code(4, 4, 4), code(4, 4, 4), code(5, 5, 5), 0, code(6, 4, 5), code(6, 5, 5)}));
    EXPECT_EQ(global_indices(3).back(), 10);
    // Slot 2's colours lie 6 levels apart: nothing to add.
    EXPECT_EQ(codes(2), (std::vector<int>{code(1, 2, 3), code(1, 2, 3), code(4, 4, 4)}));
    // The levels the step compared, blue first: entry 5 of slot 3 is (6, 4, 5).
    EXPECT_EQ(st->tab_colors_unique_plans[3][5][1], 5);
    EXPECT_EQ(st->tab_colors_unique_plans[3][5][2], 4);
    EXPECT_EQ(st->tab_colors_unique_plans[3][5][3], 6);
}

TEST_F(CandidatesTest, FixedSlotsTakeTheirColourOncePerPixelAndLine) {
    tiny::set_layout(6, {{1, 3}, {3, 6}}, true);
    tiny::set_block(5, 0, 1);
    paint_small_line(5);
    paint_small_line(6);
    build_candidates_one_palette();
    // Six pixels on two lines; black and the most frequent colour repeated, then
    // the pixels' own colours that the global list knows.
    std::vector<int> black = codes(0), frequent = codes(1);
    ASSERT_GE(black.size(), 12u);
    EXPECT_EQ(std::vector<int>(black.begin(), black.begin() + 12), std::vector<int>(12, 0));
    EXPECT_EQ(std::vector<int>(frequent.begin(), frequent.begin() + 12), std::vector<int>(12, code(7, 8, 9)));
    EXPECT_EQ(st->unik_colors_segment_nb[limit + 2], 2 * 8 + 1);
    EXPECT_EQ(st->unik_colors_segment_nb[2], 2 * 3);
}

TEST_F(CandidatesTest, SecondLevelsOnTheGridOf16AndTheLevelCap) {
    nbbitsround = 16.0;
    nbbitsroundint = 16;
    tiny::set_layout(2, {{1, 2}});
    tiny::set_block(5);
    // 64 = 16 x 4 leans one level down, 192 = 16 x 12 two levels down (the fixed
    // 17 of the rule); 255 gives level 16 before the cap.
    tiny::set_pixel(1, 5, 64, 192, 0);
    tiny::set_pixel(2, 5, 255, 255, 255);
    build_candidates_one_palette();
    EXPECT_EQ(codes(2), (std::vector<int>{code(4, 12, 0), code(15, 15, 15), code(3, 10, 0), code(14, 14, 14)}));
}

TEST_F(CandidatesTest, ListsStopAt4000AndDropCodesMissingFromTheGlobalList) {
    // Six lines of 416 pixels whose targets are black (as pre-dithering may leave
    // them) while the picture itself holds 2496 different colours, each leaning
    // towards the next level: the global list fills up with their nearest and
    // second levels, and the slot keeps only the codes the global list has.
    tiny::set_layout(416, {{1, 416}});
    tiny::set_block(10, -2, 3);
    auto raw = [](int level) { return level < 15 ? 17 * level + 6 : 255; };
    for (int y = 8; y <= 13; ++y)
        for (int x = 1; x <= 416; ++x) {
            int i = (y - 8) * 416 + x - 1;
            tiny::set_pixel(x, y, 0, 0, 0);
            paletteOriginaleR[x - 1][y] = static_cast<uint16_t>(raw(i >> 8));
            paletteOriginaleV[x - 1][y] = static_cast<uint16_t>(raw((i >> 4) & 15));
            paletteOriginaleB[x - 1][y] = static_cast<uint16_t>(raw(i & 15));
        }
    build_candidates_one_palette();
    const int g = limit + 2;
    ASSERT_EQ(st->unik_colors_segment_nb[g], kCandidateCap);
    std::vector<int> global_codes = codes(g);
    std::set<int> in_global(global_codes.begin(), global_codes.end());
    int slot_entries = st->unik_colors_segment_nb[2];
    EXPECT_EQ(slot_entries, 6 * 416 + static_cast<int>(in_global.size()) - 1);  // black is there already
    for (int k = 1; k <= slot_entries; ++k) {
        int n = st->unik_colors_id_segmenttotal[2][k];
        ASSERT_GE(n, 1) << "entry " << k;
        EXPECT_EQ(st->unik_colors_global_id[g][n], st->unik_colors_global_id[2][k]);
    }
    // Colours seen by the slot but missing from the global list stay marked only.
    EXPECT_EQ(st->unik_colors_freq[2][code(9, 11, 15)], 1);
    EXPECT_EQ(in_global.count(code(9, 11, 15)), 0u);
}

TEST_F(CandidatesTest, ASegmentWithoutColumnsHasNoEntries) {
    tiny::set_layout(4, {{1, 4}, {1, 0}});
    tiny::set_block(5);
    for (int x = 1; x <= 4; ++x) tiny::set_pixel(x, 5, 17, 17, 17);
    build_candidates_one_palette();
    EXPECT_EQ(st->unik_colors_segment_nb[3], 0);
    EXPECT_EQ(st->unik_colors_segment_nb[2], 4);
}

}  // namespace
