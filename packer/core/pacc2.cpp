// C2 packing: literal runs and matches of 3..34 bytes up to 1023 bytes back.
#include <algorithm>

#include "match_finder.h"
#include "packer_state.h"
#include "packing.h"

// Greedily takes the match found at each position, else extends the pending literal run, which
// must go out before the match that follows it.
void pacc2() {
    if (begin_packing(c2_opening)) prepare_matches(scan_c2);
    while (upos < unclen) {
        ff = static_cast<std::int8_t>(std::min(find_match(scan_c2, 0, lgpos), c2_longest));
        if (ff == 0) {
            add_literal();
            continue;
        }
        if (litc > 0) flush_literals();
        lookbp = upos - lgpos;
        const std::uint32_t len = advance_match(static_cast<std::uint32_t>(ff), c2_min_len);
        // Zero means the remaining bytes already went out as literals, so the loop ends.
        if (len == 0) continue;
        lpos = upos;
        emit_c2_match(len, lookbp);
    }
    finish_packing(method_c2);
}
