// Colour codes and Atari colour words.
#include <cmath>

#include "prep.h"

int colour_level(const Targets& tgt, int value) {
    // The quotient is taken in double, rounded in single precision, halves away
    // from zero; the -0.01 sends a value half-way between two levels down.
    int level = static_cast<int>(lroundf(static_cast<float>((value - 0.01) / tgt.nbbitsround)));
    return level > 15 ? 15 : level;
}

int colour_code(const Targets& tgt, int r, int g, int b) {
    return code_of(colour_level(tgt, r), colour_level(tgt, g), colour_level(tgt, b));
}

// A level is stored with its three high bits in the nibble's bits 0-2 and its
// lowest bit in bit 3, so an ST shows level >> 1 and an STE all sixteen.
static int atari_nibble(const Targets& tgt, int value) {
    int level = value / tgt.nbbitsroundint;
    if (level > 15) level = 15;
    return ((level & 1) << 3) | (level >> 1);
}

int atari_colour_word(const Targets& tgt, int r, int g, int b) {
    return code_of(atari_nibble(tgt, r), atari_nibble(tgt, g), atari_nibble(tgt, b));
}
