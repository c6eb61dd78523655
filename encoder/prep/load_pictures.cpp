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

// Splits both BMP buffers (bottom row first, bytes blue, green, red) into the
// channel arrays; line 1 is the top line, so it comes from the last row.
static void split_channels(const unsigned char* bmp, const unsigned char* bmp2, int first, int last) {
    for (int y = first; y <= last; ++y) {
        if (verbose == 1) worker_printf("y=%d \n", y);
        long row = static_cast<long>(height - y) * largeur * 3;
        for (int x = 0; x < largeur; ++x) {
            const unsigned char* p = bmp + row + x * 3;
            const unsigned char* q = bmp2 + row + x * 3;
            paletteOriginaleB[x][y] = p[0];
            paletteOriginaleV[x][y] = p[1];
            paletteOriginaleR[x][y] = p[2];
            paletteOriginaleB2[x][y] = q[0];
            paletteOriginaleV2[x][y] = q[1];
            paletteOriginaleR2[x][y] = q[2];
        }
    }
}

static void fill_working_records(int first, int last) {
    for (int y = first; y <= last; ++y) {
        for (int x = 0; x < largeur; ++x) {
            int* f = paletteOriginale[x][y];
            f[0] = paletteOriginaleR[x][y];
            f[1] = paletteOriginaleV[x][y];
            f[2] = paletteOriginaleB[x][y];
            f[3] = paletteOriginaleR2[x][y];
            f[4] = paletteOriginaleV2[x][y];
            f[5] = paletteOriginaleB2[x][y];
        }
        if (verbose == 1) {
            const int* f = paletteOriginale[0][y];
            worker_printf("R=%d V=%d B=%d \n", f[0], f[1], f[2]);
        }
        for (int x = 0; x < largeur; ++x)
            for (int field = 0; field < 6; ++field) vecteurinit[x + 1][y][1 + field] = paletteOriginale[x][y][field];
        if (verbose == 1) {
            const int* v = vecteurinit[1][y];
            worker_printf("R=%d V=%d B=%d \n", v[1], v[2], v[3]);
            worker_printf("R2=%d V2=%d B2=%d \n", v[4], v[5], v[6]);
        }
    }
}

void load_pictures(const unsigned char* bmp, const unsigned char* bmp2) {
    set_colour_step(17);
    if (verbose == 1) printf("b \n");
    // Lines are independent: both steps run on line ranges at once, one after the
    // other on each range; with --verbose each step goes over the whole picture in
    // turn, so that its lines come before the next step's.
    if (verbose == 1) {
        for_line_ranges(1, height, [&](int first, int last) { split_channels(bmp, bmp2, first, last); });
        for_line_ranges(1, height, fill_working_records);
    } else {
        for_line_ranges(1, height, [&](int first, int last) {
            split_channels(bmp, bmp2, first, last);
            fill_working_records(first, last);
        });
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
