// Scanline palette optimiser: one block of lines at a time.
//
// Reads the timing tables, the block globals, the pixel records, the colour
// statistics and the run parameters; writes the OptimiserState behind `st` and the
// block record (palettesaved, vecteurfinalsaved, bestdistancemoyenneall).
#pragma once

#include "../optimiser_state.h"

// Optimises the block around st->hhhh: candidates, costs, random start palette,
// first record, local exploration. Always returns 0.
int annealVek();
// Candidate colours of every segment for pixpal 1 and 2; ends with the kernel.
void build_candidates_one_palette();
// Candidate colour pairs of every segment for pixpal 3; ends with the kernel.
void build_candidate_pairs();
// Improves the block's palette from the phase costs; rewrites the block record
// when a move improved on the starting palette.
void exploration_locale_fast();
// The block record of block line l (palettesaved, vecteurfinalsaved fields
// 1..12) from the pixel choice and vecteurfinal; of every block line.
void save_block_line(int l);
void save_block_record();
