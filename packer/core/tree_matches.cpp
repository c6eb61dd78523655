// Binary-tree match finder. Every position enters its scan's tree once it is
// `nearest` bytes behind the position searched, as the new root: the tree is split
// along the path of its bytes into the older positions ordered before and after
// them. A position whose first `longest` bytes equal the newcomer's is dropped,
// the newcomer being nearer for every length. Positions that have left the window
// are cut off wherever a path meets them; all below them are older still.
// The hash chains of match_finder are just as exact and faster on most input, but
// on input of few distinct bytes they walk hundreds of candidates per position in a
// long window; there the tree keeps its paths short. Input whose newer positions
// keep landing ever closer to the one searched (a counter, a table of addresses)
// makes the tree's paths as long as the window, where the chains are fast again.
// So a long window is scanned stretch by stretch: with the chains while they keep
// to their budget of steps in the stretch, then with the tree (brought up to date
// first) while it keeps to its own, then with the chains whatever they cost until
// the stretch ends. A chain step costs far less than a tree step, so every stretch
// starts with the chains again, on a small budget after a stretch that needed
// more. Both give the same lengths, so the way taken never shows in the size. The short windows (C2,
// C3 short) hold too few candidates for a chain to grow long and use the chains.
#include "tree_matches.h"

#include <algorithm>

namespace {

constexpr std::uint32_t none = UINT32_MAX;
// Candidates and tree nodes (both paths) visited per position in a stretch before a
// way gives up: m68k code takes 5 to 40 candidates (150 to 280 in the symbol tables
// of a library) and about 40 nodes, bytes of two or four values 160 to 170
// candidates and 40 nodes, a counter up to 2000 nodes. A candidate costs a fraction
// of a node.
constexpr std::uint64_t chain_steps_per_position = 128;
constexpr std::uint64_t tree_steps_per_position = 128;
constexpr std::uint32_t stretch = 65536;
// After a stretch that needed the tree, the chains get the budget of this many
// positions only: enough to tell code, where they pass, from what they cannot do.
constexpr std::uint32_t probe_positions = 4096;
constexpr std::uint32_t chain_window = 1023;  // windows up to this size are scanned with the chains
// The work of the exact search is counted in chain candidates, a tree node weighing
// tree_node_work of them (its two reads of far memory against a candidate's one or
// two, and more arithmetic). Once a scan has done the work it may do, each position
// left looks at the first bounded_candidates of its chain only.
constexpr std::uint64_t tree_node_work = 4;
constexpr std::uint64_t bounded_candidates = 8;

// child[2p]: the subtree of positions ordered before p, child[2p + 1]: after it; side
// by side, as a path reads both.
std::uint32_t child[2 * sto_size];
std::uint32_t& smaller(std::uint32_t p) { return child[2 * p]; }
std::uint32_t& larger(std::uint32_t p) { return child[2 * p + 1]; }
std::uint32_t root;

struct Tree {
    std::uint32_t longest;  // key length: the scan's longest match
    std::uint32_t oldest;   // first position still inside the window
    std::uint32_t next;     // next position to insert
    std::uint64_t steps;    // nodes visited so far
};

// Common length of the bytes at a and b, from `known` (already equal) up to longest.
std::uint32_t agree(std::uint32_t a, std::uint32_t b, std::uint32_t known, std::uint32_t longest) {
    return known + common_length(a + known, b + known, longest - known);
}

void insert(Tree& t, std::uint32_t q) {
    std::uint32_t* before = &smaller(q);  // where the next position ordered before q goes
    std::uint32_t* after = &larger(q);
    std::uint32_t known_before = 0, known_after = 0;
    std::uint32_t node = root;
    root = q;
    for (; node != none && node >= t.oldest; ++t.steps) {
        const std::uint32_t len = agree(node, q, std::min(known_before, known_after), t.longest);
        if (len == t.longest) {
            *before = smaller(node);
            *after = larger(node);
            return;
        }
        if (sto[node + len] < sto[q + len]) {
            *before = node;
            before = &larger(node);
            node = *before;
            known_before = len;
        } else {
            *after = node;
            after = &smaller(node);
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
            node = larger(node);
        } else {
            known_after = len;
            node = smaller(node);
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

// The tree of the window at p, for a scan starting at position 0.
Tree new_tree(MatchScan scan) {
    root = none;
    return Tree{scan_rule[scan].cap - 1, 0, 0, 0};
}

// Inserts what has come `nearest` bytes behind p since the tree was last used, then
// searches p.
void tree_step(MatchScan scan, Tree& t, std::uint32_t p) {
    const ScanRule& rule = scan_rule[scan];
    std::uint32_t len = 0, dist = 0;
    if (p >= rule.nearest) {
        t.oldest = p > rule.window ? p - rule.window : 0;
        for (std::uint32_t q = std::max(t.next, t.oldest); q <= p - rule.nearest; ++q) insert(t, q);
        t.next = p - rule.nearest + 1;
        search(t, p, len, dist);
    }
    record(scan, p, len, dist);
}

// find_match, like the packers, at positions that only increase; limit as there.
void chain_step(MatchScan scan, std::uint32_t p, std::uint64_t limit = UINT64_MAX) {
    upos = p;
    std::uint32_t pos = 0;
    const std::uint32_t len = find_match(scan, 0, pos, limit);
    record(scan, p, len, len == 0 ? 0 : p - pos);
}

// The work of the exact search so far, in chain candidates.
std::uint64_t work(const Tree& t) { return match_steps + tree_node_work * t.steps; }

// A way's steps since the stretch of p began, once p starts a stretch.
struct StretchCount {
    std::uint64_t at_start = 0;
    std::uint64_t since(std::uint32_t p, std::uint64_t steps) {
        if (p % stretch == 0) at_start = steps;
        return steps - at_start;
    }
};

}  // namespace

std::uint8_t longest_len[scan_count][sto_size];
std::uint32_t longest_dist[scan_count][sto_size];

bool find_longest_by_tree(MatchScan scan, std::uint64_t steps_per_position) {
    Tree t = new_tree(scan);
    StretchCount count;
    for (std::uint32_t p = 0; p < unclen; ++p) {
        tree_step(scan, t, p);
        if (count.since(p, t.steps) > steps_per_position * stretch) return false;
    }
    return true;
}

bool find_longest_by_chains(MatchScan scan, std::uint64_t steps_per_position) {
    match_steps = 0;
    StretchCount count;
    for (std::uint32_t p = 0; p < unclen; ++p) {
        chain_step(scan, p);
        if (count.since(p, match_steps) > steps_per_position * stretch) return false;
    }
    return true;
}

bool find_longest(MatchScan scan, std::uint64_t& work_left) {
    const std::uint64_t work_limit = work_left;
    const bool short_window = scan_rule[scan].window <= chain_window;
    enum Way { chains, tree, chains_at_any_cost } way = chains;
    bool probe = false;  // the stretch before needed another way
    match_steps = 0;
    Tree t = new_tree(scan);
    StretchCount chain_count, tree_count;
    for (std::uint32_t p = 0; p < unclen; ++p) {
        if (work(t) > work_limit) {
            work_left = 0;
            for (; p < unclen; ++p) chain_step(scan, p, bounded_candidates);
            return false;
        }
        if (short_window) {
            chain_step(scan, p);
            continue;
        }
        if (p % stretch == 0) {
            probe = way != chains;
            way = chains;
        }
        const std::uint64_t chain_steps = chain_count.since(p, match_steps);
        const std::uint64_t tree_steps = tree_count.since(p, t.steps);
        const std::uint64_t chain_budget = chain_steps_per_position * (probe ? probe_positions : stretch);
        if (way == chains && chain_steps > chain_budget) way = tree;
        if (way == tree && tree_steps > tree_steps_per_position * stretch) way = chains_at_any_cost;
        if (way == tree)
            tree_step(scan, t, p);
        else
            chain_step(scan, p);
    }
    work_left -= work(t);
    return true;
}
