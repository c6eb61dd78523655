// The block record: the best palette and pixel choices of a block, kept per
// picture line for the output stage.
#include "optimiser.h"

void save_block_line(int l) {
    const OptimiserState& o = *st;
    const int y = block_picture_line(l);
    // Column 0 is copied too: no evaluation writes it, so it holds 0 in every block.
    for (int x = 0; x <= largeur; ++x) palettesaved[x][y] = {o.paletteres02[l][x], o.paletteres12[l][x]};
    for (int s = debutlimit; s <= limit + 1; ++s)
        for (int f = 1; f <= kRecordFields; ++f) vecteurfinalsaved[s][y][f] = o.vecteurfinal[s][f];
}

void save_block_record() {
    for (int l = 0; l < block_lines(); ++l) save_block_line(l);
}
