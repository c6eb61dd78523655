// Atari bitmaps (ST low-resolution bitplanes) and palette rows, built in the work
// buffers; every word is stored high byte first.
#include "../byte_order.h"
#include "../prep/prep.h"
#include "output.h"

bool overscan_layout(const Settings& cfg) { return cfg.mode->id == kOverscanLayout; }

int palette_words(const Settings& cfg) { return cfg.mode->colors - cfg.mode->skip; }

size_t bitmap_bytes(const Targets& tgt, const Timing& tim) { return static_cast<size_t>(tgt.height) * (tim.largeur / 2); }

// Word p of a group holds bit p of the 16 registers, the leftmost pixel in bit 15.
void pack_bitmap_line(const Timing& tim, uint8_t* line, const int* registers) {
    for (int group = 0; group < tim.largeur / kGroupPixels; ++group) {
        int planes[kPlanes] = {0, 0, 0, 0};
        for (int i = 0; i < kGroupPixels; ++i) {
            int reg = registers[group * kGroupPixels + i];
            for (int p = 0; p < kPlanes; ++p) planes[p] = (planes[p] << 1) | ((reg >> p) & 1);
        }
        for (int p = 0; p < kPlanes; ++p) put_be16(line + (group * kPlanes + p) * 2, planes[p]);
    }
}

void build_bitmap(const Timing& tim, uint8_t* target, const std::function<int(int x, int y)>& register_of, int first,
                  int last) {
    int registers[kColumns];
    for (int y = first; y <= last; ++y) {
        for (int x = 1; x <= tim.largeur; ++x) registers[x - 1] = register_of(x, y);
        pack_bitmap_line(tim, target + static_cast<size_t>(y - 1) * (tim.largeur / 2), registers);
    }
}

void build_bitmaps(const Settings& cfg, const Timing& tim, const Record& rec, const Diffusion& dif, Outputs& outs,
                   int first, int last) {
    const auto first_pass = [&](int x, int y) { return first_pass_register(tim, rec, x, y); };
    const auto diffused = [&](int x, int y) { return diffused_register(dif, x, y); };
    build_bitmap(tim, outs.bitmap, first_pass, first, last);
    build_bitmap(tim, outs.bitmapFloyd, diffused, first, last);
    if (two_palettes(cfg)) build_bitmap(tim, outs.bitmapFloyd2, diffused, first, last);
}

int first_pass_register(const Timing& tim, const Record& rec, int x, int y) { return tim.paletteFinale[rec.palettesaved[y][x].segment]; }

int diffused_register(const Diffusion& dif, int x, int y) { return dif.paletteFloyd[y][x - 1][3]; }

// Row n holds the words of slots 2 .. limit+1 of block n's reference line. In the
// overscan layout the rows start at word 32, words 0..31 staying zero.
void fill_first_palette(const Settings& cfg, const Targets& tgt, const Timing& tim, const Blocks& blk, const Record& rec, Outputs& outs) {
    int words = palette_words(cfg);
    int offset = overscan_layout(cfg) ? kOverscanRowOffset : 0;
    for (int n = 0; n < blk.count(); ++n) {
        int c = blk.reference_line(n);
        for (int i = 0; i < words; ++i) {
            const int* colour = rec.vecteurfinalsaved[i + tim.debutlimit][c];
            put_be16(outs.palette + 2 * (offset + words * n + i), atari_colour_word(tgt, colour[1], colour[2], colour[3]));
        }
    }
}

// One row per picture line, from the slots' second colours.
void fill_second_palette(const Settings& cfg, const Targets& tgt, const Timing& tim, const Record& rec, Outputs& outs) {
    int words = palette_words(cfg);
    for (int y = 1; y <= tgt.height; ++y)
        for (int i = 0; i < words; ++i) {
            const int* colour = rec.vecteurfinalsaved[i + tim.debutlimit][y];
            put_be16(outs.palette + 2 * (words * (y - 1) + i), atari_colour_word(tgt, colour[4], colour[5], colour[6]));
        }
}

size_t second_palette_bytes(const Settings& cfg, const Targets& tgt) { return static_cast<size_t>(tgt.height) * palette_words(cfg) * 2; }

// The overscan section takes the first B x 48 + 8 words of the buffer, whose rows
// start at word 32, so the last row's final 24 words are not written.
size_t first_palette_file_words(const Settings& cfg, const Blocks& blk) {
    size_t rows = static_cast<size_t>(blk.count()) * palette_words(cfg);
    return overscan_layout(cfg) ? rows + kOverscanExtraWords : rows;
}
