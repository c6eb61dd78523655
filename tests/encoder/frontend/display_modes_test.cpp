// Palette timing tables of the five mode records: the documented rows, and rules
// every layout must keep (one slot per register and column, one run per slot,
// neighbourhoods as the union of the overlapping slots' columns).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "frontend/frontend.h"
#include "test_support.h"

namespace {

// Each test calls build first, then reads tim through the helpers. Slots 0 and 1 are fixed, slots
// debutlimit to limit + 1 are the timed ones, and slot limit + 2 spans the whole line. Columns
// count from 1 to largeur.
class TimingTables : public testsupport::EncoderTest {
protected:
    // Overwrites the same tim on each call, so a test that compares two builds must copy the first
    // one before calling this again.
    void build(int record, int shift) {
        cfg.mode = &modes[record];
        cfg.shiftpixels = shift;
        build_timing_tables(cfg, tim);
    }

    // The two rows after the last column hold the summary: first column in row largeur + 1, length
    // in row largeur + 2. For a 320-column layout these are rows 321 and 322, so the helpers are
    // valid only for the record built last.
    int start_of(int slot) { return tim.paletteactive[tim.largeur + 1][slot]; }
    int length_of(int slot) { return tim.paletteactive[tim.largeur + 2][slot]; }
    // The end is inclusive: start 218 and length 103 give 320. A hidden slot, with start -1 and
    // length 0, gives -2.
    int end_of(int slot) { return start_of(slot) + length_of(slot) - 1; }

    // Reads a column's slot list up to its -1 terminator; the list has to be terminated even when
    // no slot is visible, or the loop runs on.
    std::vector<int> visible_list(int x) {
        std::vector<int> list;
        for (int i = 0; tim.paletteactive_id[x][i] != -1; ++i) list.push_back(tim.paletteactive_id[x][i]);
        return list;
    }
};

TEST_F(TimingTables, ModeGlobalsFollowTheLayout) {
    struct Case {
        int record, largeur, limit;
    } cases[] = {{0, 320, 54}, {1, 320, 80}, {2, 320, 48}, {3, 416, 48}, {4, 320, 54}};
    for (const Case& c : cases) {
        build(c.record, 0);
        EXPECT_EQ(tim.largeur, c.largeur) << "record " << c.record;
        EXPECT_EQ(tim.limit, c.limit) << "record " << c.record;
        EXPECT_EQ(tim.debutlimit, 2);
    }
}

TEST_F(TimingTables, RangesAndRegistersOfSampleSlots) {
    struct Case {
        // Both first and last are inclusive, and a shift moves the edges but clips them to the
        // line. Slot 18 of record 1 goes from 32-103 to 27-98 at shift -5, while slot 2 of record
        // 2 goes from 2-57 to 1-52, its start held at column 1.
        int record, shift, slot, first, last, reg;
    } cases[] = {
        // layout 1 at the three documented shifts
        {1, 0, 2, 1, 31, 0},      {1, 0, 17, 1, 91, 15},     {1, 0, 18, 32, 103, 0},
        {1, 0, 66, 248, 320, 0},  {1, 0, 81, 308, 320, 15},  {1, -5, 2, 1, 26, 0},
        {1, -5, 17, 1, 86, 15},   {1, -5, 18, 27, 98, 0},    {1, -5, 66, 243, 320, 0},
        {1, -5, 81, 303, 320, 15}, {1, 4, 2, 5, 35, 0},      {1, 4, 17, 5, 95, 15},
        {1, 4, 18, 36, 107, 0},   {1, 4, 66, 252, 320, 0},   {1, 4, 81, 312, 320, 15},
        // layout 0, the first and last slot of every group and the whole line
        {0, 0, 2, 1, 29, 2},      {0, 0, 15, 1, 81, 15},     {0, 0, 16, 30, 153, 2},
        {0, 0, 29, 82, 205, 15},  {0, 0, 30, 154, 217, 2},   {0, 0, 43, 206, 269, 15},
        {0, 0, 44, 218, 320, 2},  {0, 0, 55, 262, 320, 13},  {0, 0, 56, 1, 320, 0},
        // layout 2: slot 2 opens one column late
        {2, 0, 2, 2, 57, 0},      {2, -5, 2, 1, 52, 0},      {2, 4, 2, 6, 61, 0},
        {2, 0, 3, 1, 61, 1},      {2, 0, 9, 1, 85, 7},       {2, 0, 10, 1, 101, 8},
        {2, 0, 17, 1, 129, 15},   {2, 0, 18, 58, 217, 0},    {2, 0, 33, 130, 285, 15},
        {2, 0, 34, 218, 320, 0},  {2, 0, 49, 286, 320, 15},  {2, 0, 50, 1, 320, 0},
        // layout 3 (overscan)
        {3, 0, 2, 1, 104, 0},     {3, 0, 17, 1, 172, 15},    {3, 0, 18, 105, 268, 0},
        {3, 0, 33, 173, 336, 15}, {3, 0, 41, 297, 392, 7},   {3, 0, 42, 309, 416, 8},
        {3, 0, 49, 337, 416, 15}, {3, 3, 41, 300, 395, 7},   {3, 0, 50, 1, 416, 0},
    };
    for (const Case& c : cases) {
        build(c.record, c.shift);
        SCOPED_TRACE(testing::Message() << "record " << c.record << " shift " << c.shift << " slot " << c.slot);
        EXPECT_EQ(start_of(c.slot), c.first);
        EXPECT_EQ(end_of(c.slot), c.last);
        EXPECT_EQ(tim.paletteFinale[c.slot], c.reg);
    }
}

TEST_F(TimingTables, SummaryRowsAndNeighbourhoodsOfLayout0) {
    build(0, 0);
    EXPECT_EQ(start_of(2), 1);
    EXPECT_EQ(length_of(2), 29);
    EXPECT_EQ(start_of(44), 218);
    EXPECT_EQ(length_of(44), 103);
    EXPECT_EQ(start_of(56), 1);
    EXPECT_EQ(length_of(56), 320);
}

TEST_F(TimingTables, Layout0IgnoresTheShift) {
    build(0, 0);
    // Copies the whole square array as one flat run, summary rows and cells past the line
    // included, so a leftover value anywhere in it fails the comparison too.
    std::vector<int> reference(&tim.paletteactive[0][0], &tim.paletteactive[0][0] + kTimingSize * kTimingSize);
    for (int shift = -5; shift <= 4; ++shift) {
        build(0, shift);
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), &tim.paletteactive[0][0])) << "shift " << shift;
    }
}

TEST_F(TimingTables, Mode4SharesTheTablesOfMode0) {
    build(0, 2);
    std::vector<int> mode0(&tim.paletteactive[0][0], &tim.paletteactive[0][0] + kTimingSize * kTimingSize);
    // Registers are compared over the full slot array, since equal visibility alone would not show
    // that both modes load the same registers.
    std::vector<int> registers0(tim.paletteFinale, tim.paletteFinale + kSlotArray);
    build(4, 2);
    EXPECT_TRUE(std::equal(mode0.begin(), mode0.end(), &tim.paletteactive[0][0]));
    EXPECT_TRUE(std::equal(registers0.begin(), registers0.end(), tim.paletteFinale));
}

TEST_F(TimingTables, VisibleCountsPerColumn) {
    struct Case {
        // Bounds on the number of timed slots visible in each column of the range; equal bounds
        // demand an exact count. Layout 0 starts with slots 2 to 15, hence 14, and ends with slots
        // 44 to 55, hence 12. Record 2 has 15 in column 1 because its slot 2 opens at column 2.
        int record, shift, first_column, last_column, fewest, most;
    } cases[] = {
        {0, 0, 1, 320, 12, 14},  {0, -5, 1, 320, 12, 14}, {1, 0, 1, 320, 16, 16},
        {2, 0, 1, 1, 15, 15},    {2, 0, 2, 2, 16, 16},    {3, 0, 1, 416, 8, 16},
        {1, 4, 1, 4, 0, 0},      {2, 4, 1, 4, 0, 0},      {3, 4, 1, 4, 0, 0},
        {1, 4, 5, 5, 16, 16},
    };
    for (const Case& c : cases) {
        build(c.record, c.shift);
        for (int x = c.first_column; x <= c.last_column; ++x) {
            SCOPED_TRACE(testing::Message() << "record " << c.record << " shift " << c.shift << " column " << x);
            EXPECT_GE(tim.paletteactive_idnb[x], c.fewest);
            EXPECT_LE(tim.paletteactive_idnb[x], c.most);
        }
    }
    // Slot 41 ends at column 392, so column 400 keeps only slots 42 to 49, the eight that set the
    // lower bound for this record.
    build(3, 0);
    EXPECT_EQ(visible_list(400), (std::vector<int>{42, 43, 44, 45, 46, 47, 48, 49}));
    // A shift of 4 leaves columns 1 to 4 without slots, so the list of column 3 must begin with
    // the terminator.
    build(1, 4);
    EXPECT_EQ(tim.paletteactive_id[3][0], -1);
}

TEST_F(TimingTables, FixedSlotsShowOnlyInLayout0) {
    for (int record = 0; record < kModeCount; ++record) {
        build(record, 0);
        // Tests the layout id, not the record number, because different records can share a
        // layout.
        const bool layout0 = cfg.mode->id == 0;
        for (int slot : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "record " << record << " slot " << slot);
            // A slot that is shown nowhere is marked by start -1 and length 0.
            EXPECT_EQ(start_of(slot), layout0 ? 1 : -1);
            EXPECT_EQ(length_of(slot), layout0 ? 320 : 0);
            EXPECT_EQ(tim.paletteFinale[slot], 0);
        }
    }
}

// Rules checked on every record at both extreme shifts and the centre, with the
// neighbourhoods rebuilt from the visibility rows alone.
TEST_F(TimingTables, EveryLayoutKeepsItsRules) {
    for (int record = 0; record < kModeCount; ++record) {
        for (int shift : {-5, 0, 4}) {
            build(record, shift);
            SCOPED_TRACE(testing::Message() << "record " << record << " shift " << shift);
            // The slot after the last timed one, such as 56 for limit 54, covers the full line at
            // every shift.
            const int whole_line = tim.limit + 2;
            EXPECT_EQ(start_of(whole_line), 1);
            EXPECT_EQ(length_of(whole_line), tim.largeur);
            for (int x = 0; x < kSlotArray; ++x) {
                // Covers the fixed slots, the whole-line slot and the unused tail of the array,
                // which must all stay at register 0.
                if (x < tim.debutlimit || x > tim.limit + 1) {
                    EXPECT_EQ(tim.paletteFinale[x], 0) << "slot " << x;
                }
            }

            for (int x = 1; x <= tim.largeur; ++x) {
                std::set<int> registers;
                std::vector<int> visible;
                for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) {
                    if (tim.paletteactive[x][s] != 1) continue;
                    visible.push_back(s);
                    // The insertion fails when an earlier slot in this column already holds the
                    // register, which would give one register two colours at once.
                    EXPECT_TRUE(registers.insert(tim.paletteFinale[s]).second) << "column " << x << " slot " << s;
                }
                // The expected list was gathered in rising slot order, so this also checks the
                // order and that fixed and whole-line slots are left out.
                EXPECT_EQ(visible_list(x), visible) << "column " << x;
                EXPECT_EQ(tim.paletteactive_idnb[x], static_cast<int>(visible.size())) << "column " << x;
            }

            for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) {
                EXPECT_GE(tim.paletteFinale[s], 0);
                EXPECT_LT(tim.paletteFinale[s], kRegisters);
                // Stops the test here, because a start of -1 would make the run check below
                // meaningless.
                ASSERT_GE(start_of(s), 1) << "slot " << s << " is visible nowhere";
                // Compares every column with the summary rows, so a gap inside a run, or a second
                // run, fails.
                for (int x = 1; x <= tim.largeur; ++x)
                    EXPECT_EQ(tim.paletteactive[x][s], x >= start_of(s) && x <= end_of(s) ? 1 : 0)
                        << "slot " << s << " column " << x;
            }
        }
    }
}

}  // namespace
