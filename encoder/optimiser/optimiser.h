// Scanline palette optimiser: one block of lines at a time.
//
// Reads what BlockInputs holds of the run: the timing tables, the line blocks,
// the targets (vecteurinit, the channel arrays paletteOriginaleR/V/B, the colour
// step), the colour statistics and the settings. Writes its OptimiserState `o`
// and, in the Record, only the block's own lines (palettesaved, vecteurfinalsaved
// through save_block_line; with --refine the refined record and the block's lines
// of refine_error_before / refine_error_after), so that blocks can run on several
// threads at once. The state holds what the block reports: its `duration`
// readings, the timers (the candidate builders timer[6..9], the kernels' time;
// the walk timer[0..4] in clock ticks, timer[5] and timer[7] in seconds) and the
// counters secouru_nb and secouru_nb0, one per improving move.
//
// Standard output goes to o.lines: always "bE y=..." and the "f color not found
// ..." lines of the pair builder; the rest only with --verbose.
#pragma once

#include "../optimiser_state.h"

// Optimises the block around o.hhhh: candidates, costs, random start palette,
// first record, local exploration. Always returns 0.
int annealVek(const BlockInputs& in, Record& rec, OptimiserState& o);
// With --refine=1 or 2, after the exploration: refines the block's record under
// the true colour distance. Reads the record, vecteurinit fields 1..3, the timing
// tables and the block's global list; writes paletteres02 / paletteres12 (true
// distances), vecteurfinal fields 1..3 and 12, the record through
// save_block_record, o.bestdistancemoyenne, the refinement part of st, and the
// block's lines of refine_error_before / refine_error_after. It touches no other
// block's lines.
void refine_block_record(const BlockInputs& in, Record& rec, OptimiserState& o);
// Candidate colours of every segment for pixpal 1 and 2; ends with the kernel.
void build_candidates_one_palette(const BlockInputs& in, OptimiserState& o);
// Candidate colour pairs of every segment for pixpal 3; ends with the kernel.
void build_candidate_pairs(const BlockInputs& in, OptimiserState& o);
// Improves the block's palette from the phase costs; rewrites the block record
// when a move improved on the starting palette.
void exploration_locale_fast(const BlockInputs& in, Record& rec, OptimiserState& o);
// The block record of block line l (palettesaved, vecteurfinalsaved fields
// 1..12) from the pixel choice and vecteurfinal; of every block line.
void save_block_line(const BlockInputs& in, Record& rec, const OptimiserState& o, int l);
void save_block_record(const BlockInputs& in, Record& rec, OptimiserState& o);
