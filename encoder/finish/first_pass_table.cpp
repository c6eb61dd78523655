#include <algorithm>

#include "finish.h"

// Every picture line receives the colours its block record gives the registers
// of the optimised slots visible at each column.
void fill_first_pass_lines(const Targets& tgt, const Timing& tim, const Record& rec, Diffusion& dif, int first, int last) {
    for (int y = std::max(first, 1); y <= std::min(last, tgt.height); ++y) {
        for (int x = 1; x <= tim.largeur; ++x) {
            // The optimised slots visible at x, in increasing order.
            for (const int* k = tim.paletteactive_id[x]; *k >= 0; ++k) {
                int r = tim.paletteFinale[*k];
                for (int ch = 0; ch < kChannels; ++ch)
                    dif.palette1ereOptimisation[y][x - 1][ch][r] =
                        static_cast<uint8_t>(rec.vecteurfinalsaved[*k][y][1 + ch]);
            }
        }
    }
}
