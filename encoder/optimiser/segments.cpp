#include "segments.h"

#include <cmath>

LevelPair nearest_and_second_level(const BlockInputs& in, int u) {
    // Quotients in double, rounded in single precision with halves away from zero.
    const long p = lroundf(static_cast<float>(u / in.tgt.nbbitsround));
    const long q = p + lroundf(static_cast<float>((u - 17 * p) * 2 / in.tgt.nbbitsround));
    return {clamp_level(p), clamp_level(q)};
}
