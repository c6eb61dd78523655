// The shortest stream of each method (the command line's --best): a dynamic program
// over the input positions that weighs every literal run of 1..127 bytes and every
// match length the format allows, with the longest match of each match form at each
// position found by the binary-tree finder. Same header and end as pacc2 / pacc3;
// never longer than their streams.
#pragma once

// Pack sto[0 .. unclen) into co / clen and fill the header, like pacc2 / pacc3.
void pacc2_best();
void pacc3_best();
// Whether the last of them found the longest match of every form at every position:
// the search's work is bounded (best_parse.cpp), and on an input that needs more the
// stream may be longer than the shortest, though never longer than the described
// scan's.
extern bool best_search_exact;
