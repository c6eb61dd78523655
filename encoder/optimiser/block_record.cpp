// The block record: the best palette and pixel choices of a block, kept per
// picture line for the output stage.
#include "optimiser.h"

void save_block_line(const BlockInputs& in, Record& rec, const OptimiserState& o, int l) {
    const int y = block_picture_line(in.blk, o, l);
    // Column 0 is copied too: no evaluation writes it, so it holds 0 in every block.
    for (int x = 0; x <= in.tim.largeur; ++x) rec.palettesaved[y][x] = {o.paletteres02[l][x], o.paletteres12[l][x]};
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s)
        for (int f = 1; f <= kRecordFields; ++f) rec.vecteurfinalsaved[s][y][f] = o.vecteurfinal[s][f];
}

void save_block_record(const BlockInputs& in, Record& rec, OptimiserState& o) {
    for (int l = 0; l < in.blk.lines(); ++l) save_block_line(in, rec, o, l);
}
