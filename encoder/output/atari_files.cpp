// Atari bitmaps (ST low-resolution bitplanes) and palette rows, built in the work
// buffers; every word is stored high byte first.
#include "../prep/prep.h"
#include "output.h"

static void put_word(uint8_t* at, int word) {
    at[0] = static_cast<uint8_t>(word >> 8);
    at[1] = static_cast<uint8_t>(word);
}

bool overscan_layout() { return mode->id == kOverscanLayout; }

int palette_words() { return mode->colors - mode->skip; }

size_t bitmap_bytes() { return static_cast<size_t>(height) * (largeur / 2); }

// Word p of a group holds bit p of the 16 registers, the leftmost pixel in bit 15.
void pack_bitmap_line(uint8_t* line, const int* registers) {
    for (int group = 0; group < largeur / kGroupPixels; ++group) {
        int planes[kPlanes] = {0, 0, 0, 0};
        for (int i = 0; i < kGroupPixels; ++i) {
            int reg = registers[group * kGroupPixels + i];
            for (int p = 0; p < kPlanes; ++p) planes[p] = (planes[p] << 1) | ((reg >> p) & 1);
        }
        for (int p = 0; p < kPlanes; ++p) put_word(line + (group * kPlanes + p) * 2, planes[p]);
    }
}

void build_bitmap(uint8_t* target, int (*register_of)(int x, int y), int first, int last) {
    int registers[kColumns];
    for (int y = first; y <= last; ++y) {
        for (int x = 1; x <= largeur; ++x) registers[x - 1] = register_of(x, y);
        pack_bitmap_line(target + static_cast<size_t>(y - 1) * (largeur / 2), registers);
    }
}

void build_bitmaps(int first, int last) {
    build_bitmap(bitmap, first_pass_register, first, last);
    build_bitmap(bitmapFloyd, diffused_register, first, last);
    if (two_palettes()) build_bitmap(bitmapFloyd2, diffused_register, first, last);
}

int first_pass_register(int x, int y) { return paletteFinale[palettesaved[x][y].segment]; }

int diffused_register(int x, int y) { return paletteFloyd[x - 1][y][3]; }

// Row n holds the words of slots 2 .. limit+1 of block n's reference line. In the
// overscan layout the rows start at word 32, words 0..31 staying zero.
void fill_first_palette() {
    int words = palette_words();
    int offset = overscan_layout() ? kOverscanRowOffset : 0;
    for (int n = 0; n < block_count(); ++n) {
        int c = reference_line(n);
        for (int i = 0; i < words; ++i) {
            const int* colour = vecteurfinalsaved[i + debutlimit][c];
            put_word(palette + 2 * (offset + words * n + i), atari_colour_word(colour[1], colour[2], colour[3]));
        }
    }
}

// One row per picture line, from the slots' second colours.
void fill_second_palette() {
    int words = palette_words();
    for (int y = 1; y <= height; ++y)
        for (int i = 0; i < words; ++i) {
            const int* colour = vecteurfinalsaved[i + debutlimit][y];
            put_word(palette + 2 * (words * (y - 1) + i), atari_colour_word(colour[4], colour[5], colour[6]));
        }
}

size_t second_palette_bytes() { return static_cast<size_t>(height) * palette_words() * 2; }

// The overscan section takes the first B x 48 + 8 words of the buffer, whose rows
// start at word 32, so the last row's final 24 words are not written.
size_t first_palette_file_words() {
    size_t rows = static_cast<size_t>(block_count()) * palette_words();
    return overscan_layout() ? rows + kOverscanExtraWords : rows;
}
