// The local exploration on a one-slot block of four columns whose costs are set
// by hand: move counts, the stretching of the planned moves, the record.
#include <gtest/gtest.h>

#include <string>

#include "tiny_block.h"

namespace {

constexpr int kWidth = 4;
constexpr int kLine = 5;
constexpr int kBad = 1;   // global index of a candidate costing 5 per pixel
constexpr int kGood = 2;  // costs 0

class ExplorationTest : public testsupport::EncoderTest {
protected:
    void SetUp() override {
        tiny::default_parameters(tune);
        tiny::set_layout(tim, kWidth, {{1, kWidth}});
        tiny::set_block(blk, o, kLine);
        set_entry_rows(in, o, 2);
        for (int x = 1; x <= kWidth; ++x) {
            o.hl2(0, kBad, x) = 5;
            o.hl2(0, kGood, x) = 0;
        }
        o.unik_colors_segment_nb[tim.limit + 2] = 2;
        o.unik_colors_global_id[tim.limit + 2][kBad] = tiny::code(1, 2, 3);
        o.unik_colors_global_id[tim.limit + 2][kGood] = tiny::code(4, 5, 6);
        for (int x = 0; x <= kWidth; ++x) rec.palettesaved[kLine][x] = {-7, -7};
        rec.vecteurfinalsaved[2][kLine][12] = -7;
    }

    // Slot 2 draws from `entries` entries, the last one of them the good candidate
    // when `with_good`; it starts on the bad one, its record costing 4 x 5.
    void start(int entries, bool with_good, int planned_moves, unsigned seed) {
        o.unik_colors_segment_nb[2] = entries;
        for (int k = 1; k <= entries; ++k) o.unik_colors_id_segmenttotal[2][k] = kBad;
        if (with_good) o.unik_colors_id_segmenttotal[2][entries] = kGood;
        o.vecteurfinal[2][12] = kBad;
        o.bestdistancemoyenne = 4 * 5;
        o.nb_loop_fast = planned_moves;
        o.nbtry_init = 1;
        o.nbiteration_moindrescarres = 3;
        o.temperature_ratio = tune.power_temperature;
        o.temperaturedec = tune.power_quality;
        o.rand.seed(seed);
    }

    // The move at which the good entry is first drawn from `seed`: every move
    // draws a slot and an entry, and a move that does not improve an acceptance number.
    int first_good_move(unsigned seed, int entries) {
        o.rand.seed(seed);
        for (int move = 1; move <= 10000; ++move) {
            o.rand.next();
            if (1 + o.rand.next() % entries == entries) return move;
            o.rand.next();
        }
        return -1;
    }

    unsigned seed_with_first_good_move(int move, int entries) {
        for (unsigned seed = 1;; ++seed)
            if (first_good_move(seed, entries) == move) return seed;
    }
};

TEST_F(ExplorationTest, WithoutImprovementMakesPlannedMovesPlusOneAtMost10000) {
    struct Case {
        int planned, moves;
    } cases[] = {{0, 1}, {5, 6}, {350, 351}, {9999, 10000}, {20000, 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("planned " + std::to_string(c.planned));
        start(3, false, c.planned, 77);
        exploration_locale_fast(in, rec, o);
        EXPECT_EQ(tiny::draws_since(o, 77, 40000), 3L * c.moves);
        EXPECT_EQ(o.bestdistancemoyenne, 20);
        EXPECT_EQ(o.nbiteration_moindrescarres, 3);
        EXPECT_EQ(o.vecteurfinal[2][12], kBad);
        EXPECT_EQ(rec.palettesaved[kLine][1].segment, -7);  // no record written
        EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][12], -7);
    }
}

TEST_F(ExplorationTest, AnImprovementStretchesThePlannedMoves) {
    // 2 k (opt / 5 + 1.2) truncated, at least 100: move 27 gives 97 and so 100,
    // move 100 gives 359 (the double product lies just below 360).
    struct Case {
        int improving_move, planned, stretched;
    } cases[] = {{27, 50, 100}, {100, 150, 359}, {100, 400, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE("improvement at move " + std::to_string(c.improving_move));
        const int entries = 40;
        unsigned seed = seed_with_first_good_move(c.improving_move, entries);
        int rescued = o.secouru_nb;
        start(entries, true, c.planned, seed);
        exploration_locale_fast(in, rec, o);
        EXPECT_EQ(o.nb_loop_fast, c.stretched);
        // Every move after the improvement draws three numbers: no other one improves.
        EXPECT_EQ(tiny::draws_since(o, seed, 40000), 3L * (c.stretched + 1) - 1);
        EXPECT_EQ(o.secouru_nb, rescued + 1);
        EXPECT_EQ(o.secouru_nb0, o.secouru_nb);
        EXPECT_EQ(o.bestdistancemoyenne, 0);
        EXPECT_EQ(o.nbiteration_moindrescarres, 2);  // 2 x nbtry_init after an improvement
    }
}

TEST_F(ExplorationTest, RecordsTheBestPaletteEvenWhenAWorseMoveWasAcceptedLast) {
    // A huge temperature accepts every worse trial, so the run ends on the bad
    // candidate after having found the good one.
    const int entries = 40;
    unsigned seed = seed_with_first_good_move(3, entries);
    start(entries, true, 50, seed);
    o.temperature_ratio = 1e-9;
    exploration_locale_fast(in, rec, o);
    ASSERT_EQ(o.vecteurfinal12[2], 2 * kBad);  // the current palette at the end
    EXPECT_EQ(o.bestdistancemoyenne, 0);
    EXPECT_EQ(o.vecteurfinal[2][12], kGood);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][12], kGood);
    // The good candidate's colour, levels times the step.
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][1], 4 * 17);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][2], 5 * 17);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][3], 6 * 17);
    long long saved = 0;
    for (int x = 1; x <= kWidth; ++x) {
        EXPECT_EQ(rec.palettesaved[kLine][x].segment, 2);
        saved += rec.palettesaved[kLine][x].distance;
    }
    EXPECT_EQ(saved, o.bestdistancemoyenne);
    EXPECT_EQ(o.distancemoyenne, 0);
}

}  // namespace
