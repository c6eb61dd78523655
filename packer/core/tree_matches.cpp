// Binary-tree match finder. Every position enters its scan's tree once it is
// `nearest` bytes behind the position searched, as the new root: the tree is split
// along the path of its bytes into the older positions ordered before and after
// them. A position whose first `longest` bytes equal the newcomer's is dropped,
// the newcomer being nearer for every length. Positions that have left the window
// are cut off wherever a path meets them; all below them are older still.
// The hash chains of match_finder are just as exact and faster on most input, but
// on input of few distinct bytes they walk thousands of candidates per position in
// a long window; there the tree keeps its paths short. Input whose newer positions
// keep landing ever closer to the one searched (a counter, say) makes the tree's
// paths as long as the window, where the chains are fast again. So a long window is
// scanned with the chains, then with the tree, each within a budget of steps, and
// at last with the chains whatever they cost. The short windows (C2, C3 short) hold
// too few candidates for a chain to grow long and always use the chains.
#include "tree_matches.h"

#include <algorithm>

namespace {

constexpr std::uint32_t none = UINT32_MAX;
// Candidates and tree nodes visited per position, on average, before giving up: m68k
// code takes 8 to 25 candidates, bytes of two or four values 160 to 170, a counter
// up to 1000 nodes.
constexpr std::uint64_t chain_steps_per_position = 32;
constexpr std::uint64_t tree_steps_per_position = 64;
constexpr std::uint32_t chain_window = 1023;      // windows up to this size are scanned with the chains
constexpr std::uint64_t unlimited = UINT64_MAX;

std::uint32_t smaller[sto_size];  // the subtree of positions ordered before this one
std::uint32_t larger[sto_size];   // and after it
std::uint32_t root;

struct Tree {
    std::uint32_t longest;  // key length: the scan's longest match
    std::uint32_t oldest;   // first position still inside the window
    std::uint64_t steps;    // nodes visited so far
};

// Common length of the bytes at a and b, from `known` (already equal) up to longest.
std::uint32_t agree(std::uint32_t a, std::uint32_t b, std::uint32_t known, std::uint32_t longest) {
    return known + common_length(a + known, b + known, longest - known);
}

void insert(Tree& t, std::uint32_t q) {
    std::uint32_t* before = &smaller[q];  // where the next position ordered before q goes
    std::uint32_t* after = &larger[q];
    std::uint32_t known_before = 0, known_after = 0;
    std::uint32_t node = root;
    root = q;
    for (; node != none && node >= t.oldest; ++t.steps) {
        const std::uint32_t len = agree(node, q, std::min(known_before, known_after), t.longest);
        if (len == t.longest) {
            *before = smaller[node];
            *after = larger[node];
            return;
        }
        if (sto[node + len] < sto[q + len]) {
            *before = node;
            before = &larger[node];
            node = *before;
            known_before = len;
        } else {
            *after = node;
            after = &smaller[node];
            node = *after;
            known_after = len;
        }
    }
    *before = none;
    *after = none;
}

// The longest match of p among the tree's positions; the first found of that length
// is the nearest.
void search(Tree& t, std::uint32_t p, std::uint32_t& len_out, std::uint32_t& dist_out) {
    std::uint32_t known_before = 0, known_after = 0, best = 0, best_node = none;
    for (std::uint32_t node = root; node != none && node >= t.oldest; ++t.steps) {
        const std::uint32_t len = agree(node, p, std::min(known_before, known_after), t.longest);
        if (len > best) {
            best = len;
            best_node = node;
            if (len == t.longest) break;
        }
        if (sto[node + len] < sto[p + len]) {
            known_before = len;
            node = larger[node];
        } else {
            known_after = len;
            node = smaller[node];
        }
    }
    len_out = best;
    dist_out = best_node == none ? 0 : p - best_node;
}

void record(MatchScan scan, std::uint32_t p, std::uint32_t len, std::uint32_t dist) {
    const ScanRule& rule = scan_rule[scan];
    len = std::min({len, rule.cap - 1, unclen - p});
    longest_len[scan][p] = static_cast<std::uint8_t>(len < rule.min_len ? 0 : len);
    longest_dist[scan][p] = dist;
}

}  // namespace

std::uint8_t longest_len[scan_count][sto_size];
std::uint32_t longest_dist[scan_count][sto_size];

bool find_longest_by_tree(MatchScan scan, std::uint64_t budget) {
    const ScanRule& rule = scan_rule[scan];
    Tree t{rule.cap - 1, 0, 0};
    root = none;
    for (std::uint32_t p = 0; p < unclen; ++p) {
        std::uint32_t len = 0, dist = 0;
        if (p >= rule.nearest) {
            t.oldest = p > rule.window ? p - rule.window : 0;
            insert(t, p - rule.nearest);
            search(t, p, len, dist);
            if (t.steps > budget) return false;
        }
        record(scan, p, len, dist);
    }
    return true;
}

bool find_longest_by_chains(MatchScan scan, std::uint64_t budget) {
    prepare_matches(scan);
    match_steps = 0;
    for (upos = 0; upos < unclen; ++upos) {
        std::uint32_t pos = 0;
        const std::uint32_t len = find_match(scan, 0, pos);
        record(scan, upos, len, len == 0 ? 0 : upos - pos);
        if (match_steps > budget) return false;
    }
    return true;
}

void find_longest(MatchScan scan) {
    const bool long_window = scan_rule[scan].window > chain_window;
    if (long_window && (find_longest_by_chains(scan, chain_steps_per_position * unclen) ||
                        find_longest_by_tree(scan, tree_steps_per_position * unclen)))
        return;
    find_longest_by_chains(scan, unlimited);
}
