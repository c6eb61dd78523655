// Loading of the two pictures into the per-pixel records, and the colour step.
#include <cstdio>

#include "../line_ranges.h"
#include "prep.h"

constexpr int kStepSamples = 49;

static void set_colour_step(Targets& tgt, int step) {
    tgt.nbbitsround = step;
    tgt.nbbitsroundint = step;
}

// Splits pixel (x, y) of both BMP buffers (bottom row first, bytes blue, green,
// red) into the channel arrays; line 1 is the top line, so it comes from the last row.
static void split_pixel(Targets& tgt, const Timing& tim, const unsigned char* bmp, const unsigned char* bmp2, int x,
                        int y) {
    const long at = static_cast<long>(tgt.height - y) * tim.largeur * 3 + x * 3;
    tgt.paletteOriginaleB[x][y] = bmp[at];
    tgt.paletteOriginaleV[x][y] = bmp[at + 1];
    tgt.paletteOriginaleR[x][y] = bmp[at + 2];
    tgt.paletteOriginaleB2[x][y] = bmp2[at];
    tgt.paletteOriginaleV2[x][y] = bmp2[at + 1];
    tgt.paletteOriginaleR2[x][y] = bmp2[at + 2];
}

// The working record of pixel (x, y) from its channels.
static void fill_pixel_record(Targets& tgt, int x, int y) {
    int16_t* f = tgt.paletteOriginale[x][y];
    f[0] = tgt.paletteOriginaleR[x][y];
    f[1] = tgt.paletteOriginaleV[x][y];
    f[2] = tgt.paletteOriginaleB[x][y];
    f[3] = tgt.paletteOriginaleR2[x][y];
    f[4] = tgt.paletteOriginaleV2[x][y];
    f[5] = tgt.paletteOriginaleB2[x][y];
}

// vecteurinit's record of pixel (x, y), one column to the right.
static void copy_to_init(Targets& tgt, int x, int y) {
    for (int field = 0; field < 6; ++field) tgt.vecteurinit[x + 1][y][1 + field] = tgt.paletteOriginale[x][y][field];
}

// The steps line by line, as --verbose prints them.
static void split_channels(Targets& tgt, const Timing& tim, Lines& ln, const unsigned char* bmp,
                           const unsigned char* bmp2, int first, int last) {
    for (int y = first; y <= last; ++y) {
        ln.printf("y=%d \n", y);
        for (int x = 0; x < tim.largeur; ++x) split_pixel(tgt, tim, bmp, bmp2, x, y);
    }
}

static void fill_working_records(Targets& tgt, const Timing& tim, Lines& ln, int first, int last) {
    for (int y = first; y <= last; ++y) {
        for (int x = 0; x < tim.largeur; ++x) fill_pixel_record(tgt, x, y);
        const int16_t* f = tgt.paletteOriginale[0][y];
        ln.printf("R=%d V=%d B=%d \n", f[0], f[1], f[2]);
        for (int x = 0; x < tim.largeur; ++x) copy_to_init(tgt, x, y);
        const int16_t* v = tgt.vecteurinit[1][y];
        ln.printf("R=%d V=%d B=%d \n", v[1], v[2], v[3]);
        ln.printf("R2=%d V2=%d B2=%d \n", v[4], v[5], v[6]);
    }
}

// Both steps on columns first .. last of every line. The tables run column by
// column, so a range of columns is a run of whole pages of its own: the threads
// do not fault in the same pages at once.
static void load_columns(Targets& tgt, const Timing& tim, const unsigned char* bmp, const unsigned char* bmp2,
                         int first, int last) {
    for (int x = first; x <= last; ++x)
        for (int y = 1; y <= tgt.height; ++y) {
            split_pixel(tgt, tim, bmp, bmp2, x, y);
            fill_pixel_record(tgt, x, y);
            copy_to_init(tgt, x, y);
        }
}

void load_pictures(const Settings& cfg, Targets& tgt, const Timing& tim, Lines& ln, const unsigned char* bmp, const unsigned char* bmp2) {
    set_colour_step(tgt, 17);
    if (cfg.verbose == 1) ln.printf("b \n");
    // Pixels are independent: without --verbose the columns are shared out in
    // ranges; with it each step goes over the whole picture in turn, line by line,
    // so that its lines come before the next step's.
    if (cfg.verbose == 1) {
        for_line_ranges(cfg.threads, ln, 1, tgt.height, [&](int first, int last, Lines& range) {
            split_channels(tgt, tim, range, bmp, bmp2, first, last);
        });
        for_line_ranges(cfg.threads, ln, 1, tgt.height, [&](int first, int last, Lines& range) {
            fill_working_records(tgt, tim, range, first, last);
        });
    } else {
        for_line_ranges(cfg.threads, 0, tim.largeur - 1,
                        [&](int first, int last) { load_columns(tgt, tim, bmp, bmp2, first, last); });
    }
    fflush(stdout);
}

// Samples 49 pixels (never the last column or line); when every non-zero channel
// of the first colour is a multiple of 16 the picture is taken to lie on a grid
// of 16. The samples come from a generator of its own, seeded with the seed
// option. A picture of one column or one line draws nothing and keeps step 17.
void detect_colour_step(const Settings& cfg, Targets& tgt, const Timing& tim) {
    if (tim.largeur < 2 || tgt.height < 2) return;
    Rand rand;
    rand.seed(cfg.seed);
    int off_grid = 0;
    for (int i = 0; i < kStepSamples; ++i) {
        int x = rand.next() % (tim.largeur - 1) + 1;
        int y = rand.next() % (tgt.height - 1) + 1;
        for (int field = 1; field <= 3; ++field) {
            int v = tgt.vecteurinit[x][y][field];
            if (v != 0 && v % 16 != 0) ++off_grid;
        }
    }
    if (off_grid == 0) set_colour_step(tgt, 16);
}
