// The longest match at every input position, for the optimal parse, found with the
// hash chains of match_finder or, where those walk too many candidates, with a
// binary search tree over the positions inside the window, ordered by the bytes that
// follow them (up to the scan's longest length) and with newer positions above older
// ones. The search path of a position then passes, for every length, the nearest
// earlier position that matches it at least that far, so the longest match in the
// window is found exactly, and repetitive input keeps the paths short.
#pragma once

#include <cstdint>

#include "match_finder.h"
#include "packer_state.h"

// For scan s and position p: the longest match in the scan's window (0 when none of
// at least the scan's shortest length), never past unclen, and its distance.
extern std::uint8_t longest_len[scan_count][sto_size];
extern std::uint32_t longest_dist[scan_count][sto_size];

// Fills longest_len[scan] and longest_dist[scan] for sto[0 .. unclen). The tail of
// sto must be cleared and the chains prepared (prepare_matches) for this input, for
// a scan of at least this cap; each scan can then run once, since every scan keeps
// chain heads of its own. The exact search may do work_left of work, counted in
// chain candidates (a tree node counting as several), and takes what it did off it;
// true when it finished within it. Otherwise the positions from where it ran out
// hold the longest match among the first few candidates of their hash chains (a
// match, not always the longest), and work_left is 0.
bool find_longest(MatchScan scan, std::uint64_t& work_left);
// The two ways find_longest has, for checking each: they fill the same arrays and
// give false when they visited more tree nodes or chain candidates per position
// than given, over 64 KiB of input (leaving the arrays partly filled). The chains
// must be prepared as for find_longest.
bool find_longest_by_tree(MatchScan scan, std::uint64_t steps_per_position);
bool find_longest_by_chains(MatchScan scan, std::uint64_t steps_per_position);
