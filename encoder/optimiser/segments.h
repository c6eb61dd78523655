// Helpers the optimiser's stages share: the global segment, the block-line walk
// and level arithmetic.
#pragma once

#include "../optimiser_state.h"

inline int clamp_level(long level) {
    return level < 0 ? 0 : (level > kLevels - 1 ? kLevels - 1 : static_cast<int>(level));
}

// Runs visit() once per line of the block, with hhh2 / hhh3 / hhh4 (offset,
// picture line, block line) set for that line.
template <typename Visit>
void for_each_block_line(const BlockInputs& in, OptimiserState& o, Visit visit) {
    for (o.hhh2 = in.blk.hhh_minus; o.hhh2 <= in.blk.hhh_maxus; ++o.hhh2) {
        o.hhh3 = o.hhhh + o.hhh2;
        o.hhh4 = o.hhh2 - in.blk.hhh_minus;
        visit();
    }
}

// Nearest level of a channel value and the second level, which leans towards the
// remainder when it is a quarter step or more (the 17 stays fixed whatever the
// colour step is); both clamped to 0..15.
struct LevelPair {
    int nearest;
    int second;
};
LevelPair nearest_and_second_level(const BlockInputs& in, int u);
