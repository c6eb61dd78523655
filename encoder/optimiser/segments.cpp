#include "segments.h"

#include <cmath>

LevelPair nearest_and_second_level(int u) {
    // Quotients in double, rounded in single precision with halves away from zero.
    const long p = lroundf(static_cast<float>(u / nbbitsround));
    const long q = p + lroundf(static_cast<float>((u - 17 * p) * 2 / nbbitsround));
    return {clamp_level(p), clamp_level(q)};
}
