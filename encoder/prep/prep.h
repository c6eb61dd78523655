// Picture preparation: colour model, pre-dithering and colour statistics.
//
// load_pictures reads the two pixel buffers, height and largeur and writes the
// channel arrays, paletteOriginale fields 0..5, vecteurinit fields 1..6 and the
// colour step 17; predither (dither 1, 4, 5) rewrites vecteurinit fields 1..6,
// the Sierra modes through paletteOriginalePreDith; detect_colour_step draws 98
// numbers from the generator (none for a picture of one line or column) and may
// set the colour step to 16; count_colours
// writes the colour counts, max1_* / max2_* and vecteurglobalbest.
//
// load_pictures and count_colours share their lines out over several threads
// (for_line_ranges).
//
// Standard output: the mode-1 pre-dithering line (always); with --verbose the
// loading lines (in line order) and the colour ranking.
#pragma once

#include "../run.h"

// Level 0..15 of a picture value: nearest to (value - 0.01) / nbbitsround, capped.
int colour_level(const Targets& tgt, int value);
// 12-bit colour code of three picture values.
int colour_code(const Targets& tgt, int r, int g, int b);
// Atari colour word of a palette colour on the 0..255 scale.
int atari_colour_word(const Targets& tgt, int r, int g, int b);

void load_pictures(const Settings& cfg, Targets& tgt, const Timing& tim, Lines& ln, const unsigned char* bmp, const unsigned char* bmp2);
void predither(const Settings& cfg, Targets& tgt, const Timing& tim, Lines& ln);
void detect_colour_step(const Settings& cfg, Targets& tgt, const Timing& tim);
void count_colours(const Settings& cfg, const Targets& tgt, const Timing& tim, ColourStats& stats, Lines& ln);
