// C2 packing: literal runs and matches of 3..34 bytes up to 1023 bytes back.
#include <algorithm>

#include "match_finder.h"
#include "packer_state.h"
#include "packing.h"

namespace {

constexpr std::uint32_t c2_opening = 3;
constexpr std::uint32_t c2_min_len = 3;
constexpr std::uint32_t c2_longest = 34;
constexpr std::uint32_t c2_match_flag = 0x80;
constexpr std::uint32_t c2_high_distance = 0x300;  // distance bits 9-8 go to token bits 6-5

void write_c2_match(std::uint32_t len) {
    lpos = upos;
    emit(c2_match_flag | ((lookbp & c2_high_distance) >> 3) | (len - c2_min_len));
    emit(lookbp & 0xFF);
}

}  // namespace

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
        if (len > 0) write_c2_match(len);
    }
    finish_packing(method_c2);
}
