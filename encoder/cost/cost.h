// Cost model and local search.
//
// The kernels read the block's global candidate list and vecteurinit and fill the
// phase-cost table st->distance_precalcHL2 (and st->distance_precalc);
// exploration_locale_fast improves the block's palette from those costs and
// rewrites the block record when it finds a better one.
#pragma once

#include "../optimiser/optimiser_state.h"

void distance_1pix1pal();
void distance_2pix2pal();
void distance_1pix2pal();
void exploration_locale_fast();
