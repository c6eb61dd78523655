// The shortest stream of each method (the command line's --best): a dynamic program
// over the input positions that weighs every literal run of 1..127 bytes and every
// match length the format allows, with the longest match of each match form at each
// position found by the binary-tree finder. Same header and end as pacc2 / pacc3;
// never longer than their streams.
#pragma once

// Pack sto[0 .. unclen) into co / clen and fill the header, like pacc2 / pacc3.
void pacc2_best();
void pacc3_best();
// pacc3_best in its two steps, for a caller that weighs the described scan's stream
// before it decides on the search: pacc3_scan packs with pacc3 (the stream in co and
// its header in cmhead, as pacc3 leaves them) and keeps what the search needs;
// pacc3_best_after_scan then packs as pacc3_best does. The input must stay as it was
// in between, and no other C2 or C3 packing come between; co may be written over.
void pacc3_scan();
void pacc3_best_after_scan();
// Whether the last of them found the longest match of every form at every position:
// the search's work is bounded (best_parse.cpp), and on an input that needs more the
// stream may be longer than the shortest, though never longer than the described
// scan's.
extern bool best_search_exact;
