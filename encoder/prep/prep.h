// Picture preparation: colour model, pre-dithering, colour statistics, first-pass
// palette table and post error diffusion.
//
// load_pictures writes the channel arrays, paletteOriginale fields 0..5 and
// vecteurinit fields 1..6; predither rewrites vecteurinit fields 1..6;
// detect_colour_step writes nbbitsround / nbbitsroundint; count_colours writes the
// colour counts, max1_id / max2_id and vecteurglobalbest; fill_first_pass_table
// writes palette1ereOptimisation from the block record once every block is done; post_error_diffusion writes
// paletteOriginaleOld, paletteFloyd and the running targets in paletteOriginale.
#pragma once

#include "../tavrim.h"

// Level 0..15 of a picture value: nearest to (value - 0.01) / nbbitsround, capped.
int colour_level(int value);
// 12-bit colour code of three picture values.
int colour_code(int r, int g, int b);
// Atari colour word of a palette colour on the 0..255 scale.
int atari_colour_word(int r, int g, int b);

void load_pictures(const unsigned char* bmp, const unsigned char* bmp2);
void predither();
void detect_colour_step();
void count_colours();
void fill_first_pass_table();
void post_error_diffusion();
