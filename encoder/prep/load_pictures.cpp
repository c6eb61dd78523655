// Loading of the two pictures into the per-pixel records, and the colour step.
#include <cstdio>

#include "../line_ranges.h"
#include "../worker_output.h"
#include "prep.h"

constexpr int kStepSamples = 49;

static void set_colour_step(int step) {
    nbbitsround = step;
    nbbitsroundint = step;
}

// Splits pixel (x, y) of both BMP buffers (bottom row first, bytes blue, green,
// red) into the channel arrays; line 1 is the top line, so it comes from the last row.
static void split_pixel(const unsigned char* bmp, const unsigned char* bmp2, int x, int y) {
    const long at = static_cast<long>(height - y) * largeur * 3 + x * 3;
    paletteOriginaleB[x][y] = bmp[at];
    paletteOriginaleV[x][y] = bmp[at + 1];
    paletteOriginaleR[x][y] = bmp[at + 2];
    paletteOriginaleB2[x][y] = bmp2[at];
    paletteOriginaleV2[x][y] = bmp2[at + 1];
    paletteOriginaleR2[x][y] = bmp2[at + 2];
}

// The working record of pixel (x, y) from its channels.
static void fill_pixel_record(int x, int y) {
    int* f = paletteOriginale[x][y];
    f[0] = paletteOriginaleR[x][y];
    f[1] = paletteOriginaleV[x][y];
    f[2] = paletteOriginaleB[x][y];
    f[3] = paletteOriginaleR2[x][y];
    f[4] = paletteOriginaleV2[x][y];
    f[5] = paletteOriginaleB2[x][y];
}

// vecteurinit's record of pixel (x, y), one column to the right.
static void copy_to_init(int x, int y) {
    for (int field = 0; field < 6; ++field) vecteurinit[x + 1][y][1 + field] = paletteOriginale[x][y][field];
}

// The steps line by line, as --verbose prints them.
static void split_channels(const unsigned char* bmp, const unsigned char* bmp2, int first, int last) {
    for (int y = first; y <= last; ++y) {
        worker_printf("y=%d \n", y);
        for (int x = 0; x < largeur; ++x) split_pixel(bmp, bmp2, x, y);
    }
}

static void fill_working_records(int first, int last) {
    for (int y = first; y <= last; ++y) {
        for (int x = 0; x < largeur; ++x) fill_pixel_record(x, y);
        const int* f = paletteOriginale[0][y];
        worker_printf("R=%d V=%d B=%d \n", f[0], f[1], f[2]);
        for (int x = 0; x < largeur; ++x) copy_to_init(x, y);
        const int* v = vecteurinit[1][y];
        worker_printf("R=%d V=%d B=%d \n", v[1], v[2], v[3]);
        worker_printf("R2=%d V2=%d B2=%d \n", v[4], v[5], v[6]);
    }
}

// Both steps on columns first .. last of every line. The tables run column by
// column, so a range of columns is a run of whole pages of its own: the threads
// do not fault in the same pages at once.
static void load_columns(const unsigned char* bmp, const unsigned char* bmp2, int first, int last) {
    for (int x = first; x <= last; ++x)
        for (int y = 1; y <= height; ++y) {
            split_pixel(bmp, bmp2, x, y);
            fill_pixel_record(x, y);
            copy_to_init(x, y);
        }
}

void load_pictures(const unsigned char* bmp, const unsigned char* bmp2) {
    set_colour_step(17);
    if (verbose == 1) printf("b \n");
    // Pixels are independent: without --verbose the columns are shared out in
    // ranges; with it each step goes over the whole picture in turn, line by line,
    // so that its lines come before the next step's.
    if (verbose == 1) {
        for_line_ranges(1, height, [&](int first, int last) { split_channels(bmp, bmp2, first, last); });
        for_line_ranges(1, height, fill_working_records);
    } else {
        for_line_ranges(0, largeur - 1, [&](int first, int last) { load_columns(bmp, bmp2, first, last); });
    }
    fflush(stdout);
}

// Samples 49 pixels (never the last column or line); when every non-zero channel
// of the first colour is a multiple of 16 the picture is taken to lie on a grid
// of 16. A picture of one column or one line draws nothing and keeps step 17.
void detect_colour_step() {
    if (largeur < 2 || height < 2) return;
    int off_grid = 0;
    for (int i = 0; i < kStepSamples; ++i) {
        int x = tavrim_rand() % (largeur - 1) + 1;
        int y = tavrim_rand() % (height - 1) + 1;
        for (int field = 1; field <= 3; ++field) {
            int v = vecteurinit[x][y][field];
            if (v != 0 && v % 16 != 0) ++off_grid;
        }
    }
    if (off_grid == 0) set_colour_step(16);
}
