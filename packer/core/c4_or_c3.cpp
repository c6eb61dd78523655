// The c4 command's stream: C4, or the C3 --best stream where that is shorter, which
// happens where most matches lie at offsets spread over many kilobytes (C4 pays about
// 13 bits for such an offset's high part, C3 a flat 8).
#include "best_parse.h"
#include "c4.h"
#include "packer_state.h"

namespace {

// C3 --best is only searched for when the C4 stream is longer than 7/8 of the
// described C3 scan's stream, a scan that takes a sixth of the C4 parse's time on
// code. C4 comes to 0.68 to 0.80 of that stream on 68000 code, text and programs,
// so the slower search runs on pictures, noise and the inputs C3 may win; C3 --best
// has not been found below 0.92 of the scan's stream where C4 is above 7/8 of it
// (0.81 on zero runs that C4 packs to 0.55 of it).
constexpr std::uint64_t search_above_eighths = 7;

KeptStream c4;

}  // namespace

void pacc4_or_c3() {
    pacc4();
    keep_stream(c4);
    pacc3_scan();
    if (std::uint64_t(c4.length) * 8 > std::uint64_t(clen) * search_above_eighths) {
        pacc3_best_after_scan();
        if (clen < c4.length) return;
    }
    restore_stream(c4);
}

std::uint32_t c4_candidate_length() { return c4.length; }
