// Fast match search for pacc2 and pacc3. Each packer scan looks at the candidates
// from max(0, upos - window) to upos - nearest in increasing order and keeps the
// earliest of the longest, stopping at the first candidate of `cap` equal bytes.
// find_match returns exactly that candidate, walking hash chains forward from the
// oldest position in the window instead of testing every position.
#pragma once

#include <cstdint>

enum MatchScan { scan_c2, scan_c3_short, scan_c3_long, scan_count };

// Builds the chains over sto[0 .. unclen) for scans of the given scans' longest
// cap; the tail of sto must be cleared.
void prepare_matches(MatchScan longest);
// Length (capped) of the earliest longest candidate of the scan at upos that is
// longer than at_least, and its position; 0 when there is none.
std::uint32_t find_match(MatchScan scan, std::uint32_t at_least, std::uint32_t& pos);
