// Fast match search for pacc2 and pacc3. Each packer scan looks at the candidates
// from max(0, upos - window) to upos - nearest in increasing order and keeps the
// earliest of the longest, stopping at the first candidate of `cap` equal bytes.
// find_match returns exactly that candidate, walking hash chains forward from the
// oldest position in the window instead of testing every position.
#pragma once

#include <cstdint>

enum MatchScan { scan_c2, scan_c3_short, scan_c3_long, scan_count };

// A scan's candidates lie from `nearest` to `window` bytes back and match at least
// min_len bytes; a candidate of `cap` bytes ends it, so matches are at most cap - 1
// long. entry_level is the hash-chain level its search starts on.
struct ScanRule {
    std::uint32_t window, nearest, min_len, cap;
    int entry_level;
};
// C2: 1023 back, 3 bytes, 35 ends the scan. C3 short: 255 back, 3 bytes, 67 ends.
// C3 long: 190 to 65535 back, 4 bytes, 68 ends.
constexpr ScanRule scan_rule[scan_count] = {
    {1023, 3, 3, 35, 0},
    {255, 3, 3, 67, 0},
    {65535, 190, 4, 68, 1},
};

// Builds the chains over sto[0 .. unclen) for scans of the given scans' longest
// cap; the tail of sto must be cleared.
void prepare_matches(MatchScan longest);
// Makes the chains that prepare_matches built for this input ready for scans from
// position 0 again, as building them anew would.
void rewind_matches();
// Length (capped) of the earliest longest candidate of the scan at upos that is
// longer than at_least, and its position; 0 when there is none. With a limit, only
// the first `limit` candidates of the chain are looked at: the result is then the
// best among those, a match but maybe not the longest.
std::uint32_t find_match(MatchScan scan, std::uint32_t at_least, std::uint32_t& pos,
                         std::uint64_t limit = UINT64_MAX);
// Candidates find_match has looked at, for callers that give their search a budget.
extern std::uint64_t match_steps;
// Number of equal bytes at sto + a and sto + b, at most cap (cap + 7 bytes readable).
std::uint32_t common_length(std::uint32_t a, std::uint32_t b, std::uint32_t cap);
