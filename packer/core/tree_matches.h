// The longest match at every input position, for the optimal parse: one binary
// search tree per scan over the positions inside its window, ordered by the bytes
// that follow them (up to the scan's longest length) and with newer positions above
// older ones. The search path of a position then passes, for every length, the
// nearest earlier position that matches it at least that far, so the longest match
// in the window is found exactly, and repetitive input keeps the paths short. The
// short windows, and input that makes the paths long, are scanned with the hash
// chains of match_finder.
#pragma once

#include <cstdint>

#include "match_finder.h"
#include "packer_state.h"

// For scan s and position p: the longest match in the scan's window (0 when none of
// at least the scan's shortest length), never past unclen, and its distance.
extern std::uint8_t longest_len[scan_count][sto_size];
extern std::uint32_t longest_dist[scan_count][sto_size];

// Fills longest_len[scan] and longest_dist[scan] for sto[0 .. unclen); the tail of
// sto must be cleared.
void find_longest(MatchScan scan);
// The two ways find_longest has, for checking each: they fill the same arrays and
// give false when they visited more than `budget` tree nodes or chain candidates
// (leaving the arrays partly filled).
bool find_longest_by_tree(MatchScan scan, std::uint64_t budget);
bool find_longest_by_chains(MatchScan scan, std::uint64_t budget);
