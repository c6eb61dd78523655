// Bitplane packing and the palette rows of the Atari files.
#include <vector>

#include "output_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_at(const uint8_t* at, size_t count) { return Bytes(at, at + count); }

TEST_F(SyntheticRun, BitplanesHoldOneBitOfTheRegisterPerPlane) {
    // Word p of a group holds bit p of each pixel's register, leftmost pixel in bit 15.
    struct Case {
        int pixel, reg;
        // Eight bytes are four words of two bytes, high byte first, for planes 0 to 3. Register 5
        // is binary 0101, so pixel 0 sets 0x80 in the words of planes 0 and 2. Pixel 8 is bit 7 of
        // a word, the top of its second byte.
        Bytes group0, group1;
    } cases[] = {
        {0, 5, {0x80, 0, 0, 0, 0x80, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {15, 10, {0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {7, 15, {1, 0, 1, 0, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {8, 3, {0, 0x80, 0, 0x80, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {16, 1, {0, 0, 0, 0, 0, 0, 0, 0}, {0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        int registers[kColumns] = {};
        registers[c.pixel] = c.reg;
        uint8_t line[kColumns] = {};
        pack_bitmap_line(tim, line, registers);
        EXPECT_EQ(bytes_at(line, 8), c.group0) << "register " << c.reg << " at pixel " << c.pixel;
        EXPECT_EQ(bytes_at(line + 8, 8), c.group1) << "register " << c.reg << " at pixel " << c.pixel;
    }
}

TEST_F(SyntheticRun, BitmapLinesFollowPictureLinesAndTheSlotsRegisters) {
    set_mode(3, 4);  // 416 pixels: 26 groups, 208 bytes a line
    allocate_output_buffers(cfg, tgt, tim, outs);
    // Indices are line then column, both from 1. Slot numbers start at 2, and slots 16 apart share
    // a register: slot 33 gives 33 - 2 = 31, and 31 mod 16 = 15.
    rec.palettesaved[1][1].segment = 2 + 5;    // register 5, leftmost pixel of the top line
    rec.palettesaved[4][416].segment = 2 + 15 + 16;  // register 15, last pixel of the bottom line
    build_bitmap(tim, outs.bitmap, [&](int x, int y) { return first_pass_register(tim, rec, x, y); }, 1, tgt.height);
    EXPECT_EQ(bytes_at(outs.bitmap, 8), (Bytes{0x80, 0, 0, 0, 0x80, 0, 0, 0}));
    // Pixel 416 is the last of its group, bit 0 of each word, so register 15 sets the second byte
    // of all four words.
    EXPECT_EQ(bytes_at(outs.bitmap + 4 * 208 - 8, 8), (Bytes{0, 1, 0, 1, 0, 1, 0, 1}));
    // Counting over the whole buffer also catches bits set for pixels that were given no slot.
    size_t nonzero = 0;
    for (size_t i = 0; i < bitmap_bytes(tgt, tim); ++i) nonzero += outs.bitmap[i] != 0;
    EXPECT_EQ(nonzero, 6u);  // two plane words for register 5, four for 15
}

// Field is the index of the red component: 1 for a slot's first colour, 4 for its second.
void set_colour(Record& rec, int slot, int line, int field, int r, int g, int b) {
    rec.vecteurfinalsaved[slot][line][field] = r;
    rec.vecteurfinalsaved[slot][line][field + 1] = g;
    rec.vecteurfinalsaved[slot][line][field + 2] = b;
}

// Each nibble keeps the level's lowest bit on top and the other three below it, so level 15 stays
// F and level 1 becomes 8.
TEST_F(SyntheticRun, PaletteWordOfLevels15_0_1IsStoredAs0F08) {
    for (int step : {17, 16}) {
        tgt.nbbitsround = step;
        tgt.nbbitsroundint = step;
        set_mode(0, 2);
        allocate_output_buffers(cfg, tgt, tim, outs);
        set_colour(rec, 2, 1, 1, 15 * step, 0, step);
        set_colour(rec, 3, 1, 1, 255, 255, 255);  // with step 16, 255 is capped at level 15
        fill_first_palette(cfg, tgt, tim, blk, rec, outs);
        EXPECT_EQ(bytes_at(outs.palette, 4), (Bytes{0x0F, 0x08, 0x0F, 0xFF})) << "step " << step;
    }
}

TEST_F(SyntheticRun, FirstPaletteHasOneRowPerBlockFromItsReferenceLine) {
    // 200 lines in blocks of 3 need 67 rows, and the last block reaches one line below the
    // picture.
    set_mode(0, 200, 3);
    allocate_output_buffers(cfg, tgt, tim, outs);
    EXPECT_EQ(blk.count(), 67);
    for (int n = 0; n < 67; ++n) {
        int c = 2 + 3 * n;                 // reference lines 2, 5, ..., 200
        // The coloured slot moves on by one per row and wraps after 54, so a shifted row or word
        // shows up.
        set_colour(rec, 2 + n % 54, c, 1, 17, 0, 0);  // level 1 of red: word 0x0800
        set_colour(rec, 2 + n % 54, c + 1, 1, 255, 255, 255);  // other lines are not read
    }
    fill_first_palette(cfg, tgt, tim, blk, rec, outs);
    EXPECT_EQ(first_palette_file_words(cfg, blk), 67u * 54);
    for (int n = 0; n < 67; ++n)
        for (int i = 0; i < 54; ++i) {
            const uint8_t* word = outs.palette + 2 * (54 * n + i);
            EXPECT_EQ(word[0], i == n % 54 ? 0x08 : 0) << "row " << n << " word " << i;
            EXPECT_EQ(word[1], 0) << "row " << n << " word " << i;
        }
}

TEST_F(SyntheticRun, OverscanRowsStartAtWord32AndStopEightWordsIntoTheLastRow) {
    set_mode(3, 5);
    allocate_output_buffers(cfg, tgt, tim, outs);
    for (int c = 1; c <= 5; ++c)
        for (int s = 2; s < 50; ++s) set_colour(rec, s, c, 1, 0, 0, 17 * c);
    fill_first_palette(cfg, tgt, tim, blk, rec, outs);
    // The count takes in the 32 zero words: 248 words end inside the last row, which the buffer
    // holds whole at words 224 to 271.
    EXPECT_EQ(first_palette_file_words(cfg, blk), 5u * 48 + 8);
    for (int w = 0; w < 32; ++w) EXPECT_EQ(outs.palette[2 * w] | outs.palette[2 * w + 1], 0) << "word " << w;
    for (int n = 0; n < 5; ++n) {
        int level = n + 1;
        // Blue levels 1 to 5 give the nibbles 8, 1, 9, 2 and 10.
        int word = (((level & 1) << 3) | (level >> 1));
        for (int i = 0; i < 48; ++i) EXPECT_EQ(outs.palette[2 * (32 + 48 * n + i) + 1], word) << "row " << n;
    }
}

TEST_F(SyntheticRun, SecondPaletteHasOneRowPerLineFromTheSecondColours) {
    set_mode(2, 6, 3);
    allocate_output_buffers(cfg, tgt, tim, outs);
    for (int y = 1; y <= 6; ++y) {
        // White first colours would show in the checks below if the wrong fields were read.
        set_colour(rec, 2, y, 1, 255, 255, 255);
        set_colour(rec, 2, y, 4, 17 * y, 0, 0);
        set_colour(rec, 49, y, 4, 0, 0, 255);
    }
    fill_second_palette(cfg, tgt, tim, rec, outs);
    for (int y = 1; y <= 6; ++y) {
        // Rows follow lines, not the blocks of 3. Slots 2 and 49 are words 0 and 47 of a row.
        const uint8_t* row = outs.palette + 2 * 48 * (y - 1);
        EXPECT_EQ(row[0], ((y & 1) << 3) | (y >> 1)) << "line " << y;
        EXPECT_EQ(row[1], 0) << "line " << y;
        EXPECT_EQ(row[2 * 47 + 1], 0x0F) << "line " << y;
    }
}

}  // namespace
