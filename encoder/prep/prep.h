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
// fill_first_pass_lines, for the lines of each block once the block is done,
// reads the block record, paletteactive_id and paletteFinale and writes those
// lines of palette1ereOptimisation; post_error_diffusion_lines, line after line
// from line 1 once the lines' first-pass table is filled, reads that table, pixpal,
// errordiffusion and bis_method and writes paletteOriginaleOld, paletteFloyd and
// the running targets in paletteOriginale fields 0..2.
//
// load_pictures and count_colours share their lines out over several threads
// (for_line_ranges); the run driver runs the first-pass table and the error
// diffusion beside the line blocks, as the blocks they read are done.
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
// Picture lines first .. last, those of them that lie in 1 .. height.
void fill_first_pass_lines(const Targets& tgt, const Timing& tim, const Record& rec, Diffusion& dif, int first, int last);
// Lines first .. last (those in 1 .. height), after every line above first.
void post_error_diffusion_lines(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif, int first, int last);
// The whole picture.
void post_error_diffusion(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif);
