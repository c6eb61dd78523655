// Loading of the two pictures into the per-pixel records, and the colour step.
#include <cstdio>

#include "../line_ranges.h"
#include "prep.h"

constexpr int kStepSamples = 49;

static void set_colour_step(Targets& tgt, int step) {
    tgt.nbbitsround = step;
    tgt.nbbitsroundint = step;
}

// Splits both BMP buffers (bottom row first, bytes blue, green, red) into the
// channel arrays; line 1 is the top line, so it comes from the last row.
static void split_channels(const Settings& cfg, Targets& tgt, const Timing& tim, Lines& ln, const unsigned char* bmp, const unsigned char* bmp2, int first, int last) {
    for (int y = first; y <= last; ++y) {
        if (cfg.verbose == 1) ln.printf("y=%d \n", y);
        long row = static_cast<long>(tgt.height - y) * tim.largeur * 3;
        for (int x = 0; x < tim.largeur; ++x) {
            const unsigned char* p = bmp + row + x * 3;
            const unsigned char* q = bmp2 + row + x * 3;
            tgt.paletteOriginaleB[x][y] = p[0];
            tgt.paletteOriginaleV[x][y] = p[1];
            tgt.paletteOriginaleR[x][y] = p[2];
            tgt.paletteOriginaleB2[x][y] = q[0];
            tgt.paletteOriginaleV2[x][y] = q[1];
            tgt.paletteOriginaleR2[x][y] = q[2];
        }
    }
}

static void fill_working_records(const Settings& cfg, Targets& tgt, const Timing& tim, Lines& ln, int first, int last) {
    for (int y = first; y <= last; ++y) {
        for (int x = 0; x < tim.largeur; ++x) {
            int* f = tgt.paletteOriginale[x][y];
            f[0] = tgt.paletteOriginaleR[x][y];
            f[1] = tgt.paletteOriginaleV[x][y];
            f[2] = tgt.paletteOriginaleB[x][y];
            f[3] = tgt.paletteOriginaleR2[x][y];
            f[4] = tgt.paletteOriginaleV2[x][y];
            f[5] = tgt.paletteOriginaleB2[x][y];
        }
        if (cfg.verbose == 1) {
            const int* f = tgt.paletteOriginale[0][y];
            ln.printf("R=%d V=%d B=%d \n", f[0], f[1], f[2]);
        }
        for (int x = 0; x < tim.largeur; ++x)
            for (int field = 0; field < 6; ++field) tgt.vecteurinit[x + 1][y][1 + field] = tgt.paletteOriginale[x][y][field];
        if (cfg.verbose == 1) {
            const int* v = tgt.vecteurinit[1][y];
            ln.printf("R=%d V=%d B=%d \n", v[1], v[2], v[3]);
            ln.printf("R2=%d V2=%d B2=%d \n", v[4], v[5], v[6]);
        }
    }
}

void load_pictures(const Settings& cfg, Targets& tgt, const Timing& tim, Lines& ln, const unsigned char* bmp, const unsigned char* bmp2) {
    set_colour_step(tgt, 17);
    if (cfg.verbose == 1) ln.printf("b \n");
    // Lines are independent: both steps run on line ranges at once, one after the
    // other on each range; with --verbose each step goes over the whole picture in
    // turn, so that its lines come before the next step's.
    if (cfg.verbose == 1) {
        for_line_ranges(cfg.threads, ln, 1, tgt.height, [&](int first, int last, Lines& range) {
            split_channels(cfg, tgt, tim, range, bmp, bmp2, first, last);
        });
        for_line_ranges(cfg.threads, ln, 1, tgt.height, [&](int first, int last, Lines& range) {
            fill_working_records(cfg, tgt, tim, range, first, last);
        });
    } else {
        for_line_ranges(cfg.threads, ln, 1, tgt.height, [&](int first, int last, Lines& range) {
            split_channels(cfg, tgt, tim, range, bmp, bmp2, first, last);
            fill_working_records(cfg, tgt, tim, range, first, last);
        });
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
