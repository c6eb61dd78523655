// C3 packing: short matches of 3..66 bytes up to 255 back and long matches of
// 4..67 bytes from 190 to 65535 back, telling a front end how far it got.
#include "pacc3.h"

#include <algorithm>

#include "match_finder.h"
#include "packer_state.h"
#include "packing.h"

Pacc3Hooks* pacc3_hooks = nullptr;

namespace {

constexpr std::uint32_t long_search_from = 260;  // the long search starts once upos > 259

void progress() {
    if (pacc3_hooks && pacc3_hooks->progress) pacc3_hooks->progress(upos);
}

void pump() {
    if (pacc3_hooks && pacc3_hooks->pump) pacc3_hooks->pump();
}

// Fills ffs/lgposs and ff/lgpos. A short match of 67 ends the search before the
// long scan. A long match is only taken when it beats the short one by two bytes,
// so the long scan looks for nothing shorter; ff stays 0 when there is none.
void search() {
    const std::uint32_t s = find_match(scan_c3_short, 0, c3::lgposs);
    c3::ffs = static_cast<std::int8_t>(std::min(s, c3_short_form.longest));
    ff = 0;
    if (s > c3_short_form.longest || upos < long_search_from) return;
    const std::uint32_t l = find_match(scan_c3_long, static_cast<std::uint32_t>(c3::ffs) + 1, lgpos);
    ff = static_cast<std::int8_t>(std::min(l, c3_long_form.longest));
}

void write_match(const MatchForm& form, std::int8_t length, std::uint32_t at) {
    lookbp = upos - at;
    const std::uint32_t len = advance_match(static_cast<std::uint32_t>(length), form.min_len);
    if (len == 0) return;
    lpos = upos;
    emit_c3_match(form, len, lookbp);
}

}  // namespace

void pacc3() {
    if (pacc3_hooks && pacc3_hooks->start) pacc3_hooks->start(unclen);
    if (begin_packing(c3_opening)) prepare_matches(scan_c3_long);
    while (upos < unclen) {
        search();
        if (ff == 0 && c3::ffs == 0) {
            if (add_literal()) progress();
            continue;
        }
        progress();
        pump();
        if (litc > 0) flush_literals();
        if (ff > c3::ffs + 1)
            write_match(c3_long_form, ff, lgpos);
        else
            write_match(c3_short_form, c3::ffs, c3::lgposs);
    }
    finish_packing(method_c3);
}
