// Picture preparation: colour model, pre-dithering, colour statistics, first-pass
// palette table and post error diffusion.
//
// load_pictures reads the two pixel buffers, height and largeur and writes the
// channel arrays, paletteOriginale fields 0..5, vecteurinit fields 1..6 and the
// colour step 17; predither (dither 1, 4, 5) rewrites vecteurinit fields 1..6,
// the Sierra modes through paletteOriginalePreDith; detect_colour_step draws 98
// numbers from the generator (none for a picture of one line or column) and may
// set the colour step to 16; count_colours
// writes the colour counts, max1_* / max2_* and vecteurglobalbest;
// fill_first_pass_table, once every block is done, reads the block record,
// paletteactive_id and paletteFinale and writes palette1ereOptimisation;
// post_error_diffusion reads that table, pixpal, errordiffusion and bis_method and
// writes paletteOriginaleOld, paletteFloyd and the running targets in
// paletteOriginale fields 0..2.
//
// load_pictures, count_colours, fill_first_pass_table and the first step of
// post_error_diffusion share their lines out over several threads
// (for_line_ranges); the error diffusion itself works on several lines at once,
// each far enough behind the line above to see exactly the line-after-line result.
//
// Standard output: the mode-1 pre-dithering line (always); with --verbose the
// loading lines (through worker_printf, in line order) and the colour ranking.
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
void fill_first_pass_table(const Settings& cfg, const Targets& tgt, const Timing& tim, const Record& rec, Diffusion& dif);
void post_error_diffusion(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif);
