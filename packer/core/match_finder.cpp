// Hash chains for the packers' match search. For every key length k of the levels
// below, nxt[level][p] is the next position after p whose k bytes hash alike; each
// scan keeps, per hash, the oldest such position still inside its window. A search
// walks the entry level's chain forward from there, and once its best length
// reaches a longer key it follows the chain of that key: every candidate that can
// still beat the best shares those bytes, so nothing it would pick is skipped.
#include "match_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "packer_state.h"

namespace {

constexpr int level_count = 6;
constexpr std::uint32_t level_key[level_count] = {3, 4, 8, 16, 32, 64};
constexpr int hash_bits = 18;
constexpr std::uint32_t hash_size = 1u << hash_bits;
constexpr std::uint32_t none = UINT32_MAX;
constexpr std::uint64_t hash_mul = 0x9E3779B97F4A7C15ull;

std::uint32_t nxt[level_count][sto_size];
std::uint32_t head[scan_count][hash_size];
std::uint32_t first_head[scan_count][hash_size];  // head as prepare_matches left it
std::uint32_t window_start[scan_count];  // oldest position the scan's heads still hold
std::uint32_t first_of_hash[hash_size];

std::uint64_t load64(std::uint32_t p) {
    std::uint64_t v;
    std::memcpy(&v, sto + p, sizeof v);
    return v;
}

// Hash of the key bytes at p; only equal keys must hash alike.
std::uint32_t bucket(int level, std::uint32_t p) {
    const std::uint32_t key = level_key[level];
    std::uint64_t h;
    if (key < 8) {
        std::uint32_t bytes = 0;
        for (std::uint32_t i = 0; i < key; ++i) bytes |= std::uint32_t(sto[p + i]) << (8 * i);
        h = bytes * hash_mul;
    } else {
        h = 0;
        for (std::uint32_t i = 0; i < key; i += 8) h = std::rotl((h ^ load64(p + i)) * hash_mul, 29);
        h *= hash_mul;
    }
    return static_cast<std::uint32_t>(h >> (64 - hash_bits));
}

void build_level(int level) {
    std::fill_n(first_of_hash, hash_size, none);
    for (std::uint32_t p = unclen; p-- > 0;) {
        const std::uint32_t b = bucket(level, p);
        nxt[level][p] = first_of_hash[b];
        first_of_hash[b] = p;
    }
    for (int s = 0; s < scan_count; ++s)
        if (scan_rule[s].entry_level == level) std::copy_n(first_of_hash, hash_size, head[s]);
}

// Drops the positions that have left the scan's window from its heads.
void slide_window(MatchScan scan) {
    const ScanRule& rule = scan_rule[scan];
    const std::uint32_t start = upos > rule.window ? upos - rule.window : 0;
    const int level = rule.entry_level;
    for (std::uint32_t& p = window_start[scan]; p < start; ++p) head[scan][bucket(level, p)] = nxt[level][p];
}

}  // namespace

std::uint32_t common_length(std::uint32_t a, std::uint32_t b, std::uint32_t cap) {
    for (std::uint32_t n = 0; n < cap; n += 8) {
        const std::uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff != 0) {
            const int bits = std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
            return std::min(cap, n + static_cast<std::uint32_t>(bits) / 8);
        }
    }
    return cap;
}

void prepare_matches(MatchScan longest) {
    // A key as long as the cap is never reached: the search stops at the cap.
    for (int level = 0; level < level_count && level_key[level] < scan_rule[longest].cap; ++level) build_level(level);
    std::copy_n(&head[0][0], scan_count * hash_size, &first_head[0][0]);
    std::fill_n(window_start, scan_count, 0);
}

void rewind_matches() {
    std::copy_n(&first_head[0][0], scan_count * hash_size, &head[0][0]);
    std::fill_n(window_start, scan_count, 0);
}

std::uint64_t match_steps;

std::uint32_t find_match(MatchScan scan, std::uint32_t at_least, std::uint32_t& pos, std::uint64_t limit) {
    const ScanRule& rule = scan_rule[scan];
    if (upos < rule.nearest) return 0;
    slide_window(scan);
    const std::uint32_t last = upos - rule.nearest;
    std::uint32_t best = std::max(rule.min_len - 1, at_least);
    std::uint32_t found = 0;
    int level = rule.entry_level;
    for (std::uint32_t q = head[scan][bucket(level, upos)]; q <= last && limit > 0; q = nxt[level][q], --limit) {
        ++match_steps;
        // A longer match must agree at offset best: one byte rules most candidates out.
        if (sto[q + best] != sto[upos + best]) continue;
        const std::uint32_t len = common_length(q, upos, rule.cap);
        if (len <= best) continue;
        best = found = len;
        pos = q;
        if (len == rule.cap) break;
        while (level + 1 < level_count && level_key[level + 1] <= best) ++level;
    }
    return found;
}
