// The work after the line blocks, which the line loop runs beside them as the
// blocks above a line are done, before the files are written: the first-pass
// palette table and the post error diffusion.
//
// fill_first_pass_lines, for the lines of each block once the block is done,
// reads the block record, paletteactive_id and paletteFinale and writes those
// lines of palette1ereOptimisation; post_error_diffusion_lines, line after line
// from line 1 once the lines' first-pass table is filled, reads that table, pixpal,
// errordiffusion and bis_method and writes paletteOriginaleOld, paletteFloyd and
// the running targets in paletteOriginale fields 0..2.
#pragma once

#include "../run.h"

// Picture lines first .. last, those of them that lie in 1 .. height.
void fill_first_pass_lines(const Targets& tgt, const Timing& tim, const Record& rec, Diffusion& dif, int first, int last);
// Lines first .. last (those in 1 .. height), after every line above first.
void post_error_diffusion_lines(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif, int first, int last);
// The whole picture.
void post_error_diffusion(const Settings& cfg, Targets& tgt, const Timing& tim, Diffusion& dif);
