// The C4 parse: a walk over the input positions that keeps, at every position, the
// few cheapest ways found to reach it (each with the offset a repeat would use and
// whether a literal run is open), and extends each by a literal, a repeat of its
// last offset, or a match with a new offset found in buckets of recent positions
// by their first bytes. Costs are counted in bits of the stream.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "c4.h"
#include "match_finder.h"
#include "packer_state.h"

namespace {

constexpr int kept_states = 4;               // ways kept per position
constexpr std::uint32_t nice_length = 64;   // a match this long is taken whole at once
// The parse's work, counted in ways offered to positions, may grow by work_per_byte
// a byte (and spare_work at the start); while it is beyond that, matches of
// lean_nice_length are taken whole too, so that the positions inside them are not
// expanded. Code and text offer about 11 ways a byte and never get there; input made
// of pieces just short of nice_length copied from far apart offers 35 or more, where
// the greedy C3 scan jumps over each piece at once.
constexpr std::uint64_t work_per_byte = 20;
constexpr std::uint64_t spare_work = work_per_byte * 65536;
constexpr std::uint32_t lean_nice_length = 24;
// The positions of four bytes are kept in buckets by their hash, the newest few of
// each bucket, side by side in memory.
constexpr std::uint32_t bucket_slots = 32;
constexpr int bucket_bits = 17;
constexpr std::uint32_t carried_from = 16;   // a match longer than this carries on
// A carried match is weighed at its longest lengths only: its shorter ones end where
// the same match, from the position before, was weighed already.
constexpr std::uint32_t carried_lengths = 4;
constexpr int hash_bits = 18;
constexpr std::uint32_t no_position = 0;     // the tables hold position + 1

enum Step : std::uint8_t { step_literal, step_repeat, step_new };

struct State {
    std::uint32_t cost;  // bits from the start of the stream
    std::uint32_t rep;   // offset of the last match: what a repeat copies from
    std::uint32_t run;   // bytes of the literal run open here; 0 after a match
    std::uint32_t len;   // input bytes of the last step
    std::uint8_t from;   // the state it came from, at the position len bytes back
    std::uint8_t step;
};

std::uint32_t gamma_bits(std::uint32_t n) { return 2 * std::uint32_t(std::bit_width(n)) - 1; }

// A new offset: its flag, the high part as a number and the low byte.
std::uint32_t new_offset_bits(std::uint32_t offset) { return 1 + gamma_bits(((offset - 1) >> 8) + 1) + 8; }

// One more literal after `run` of them: after a match it opens a run (flag, number).
std::uint32_t literal_bits(std::uint32_t run) {
    return run == 0 ? 1 + gamma_bits(1) + 8 : 8 + gamma_bits(run + 1) - gamma_bits(run);
}

// The lengths a match of first .. last bytes is weighed at: all of them, or of a
// long range only its first and its last `edge_lengths`, where the next token's
// start matters most.
constexpr std::uint32_t edge_lengths = 12;
std::uint32_t next_length(std::uint32_t l, std::uint32_t first, std::uint32_t last) {
    if (l + 1 == first + edge_lengths && last >= first + 3 * edge_lengths) return last - edge_lengths + 1;
    return l + 1;
}

struct Match {
    std::uint32_t len, offset;
};

class Parser {
public:
    Parser()
        : states_(new State[std::size_t(unclen + 1) * kept_states]),
          count_(new std::uint8_t[unclen + 1]()),
          slots_(new std::uint32_t[std::size_t(bucket_slots) << bucket_bits]()),
          newest_(new std::uint8_t[std::size_t(1) << bucket_bits]()),
          pairs_(new std::uint32_t[std::size_t(1) << 16]()),
          triples_(new std::uint32_t[std::size_t(1) << hash_bits]()) {}

    std::vector<C4Token> parse() {
        put(0, {0, 1, 0, 0, 0, step_literal});
        for (std::uint32_t p = 0; p < unclen;) {
            const std::uint32_t next = expand(p);
            for (; p < next; ++p) remember(p);
        }
        return tokens();
    }

private:
    State* at(std::uint32_t p) { return states_.get() + std::size_t(p) * kept_states; }

    // Keeps s at q if it is among the cheapest there; one way per offset and kind.
    void put(std::uint32_t q, const State& s) {
        ++offered_;
        State* set = at(q);
        const int n = count_[q];
        const bool open = s.run > 0;
        int worst = 0;
        for (int i = 0; i < n; ++i) {
            if (set[i].rep == s.rep && (set[i].run > 0) == open) {
                if (s.cost < set[i].cost) set[i] = s;
                return;
            }
            if (set[i].cost > set[worst].cost) worst = i;
        }
        if (n < kept_states) {
            set[n] = s;
            count_[q] = std::uint8_t(n + 1);
        } else if (s.cost < set[worst].cost) {
            set[worst] = s;
        }
    }

    static std::uint32_t hash(std::uint32_t v) { return (v * 2654435761u) >> (32 - hash_bits); }
    std::uint32_t hash3(std::uint32_t p) const {
        return hash(std::uint32_t(sto[p]) | std::uint32_t(sto[p + 1]) << 8 | std::uint32_t(sto[p + 2]) << 16);
    }
    std::uint32_t hash4(std::uint32_t p) const {
        std::uint32_t v;
        std::memcpy(&v, sto + p, sizeof v);
        return hash(v);
    }
    std::uint32_t pair(std::uint32_t p) const { return std::uint32_t(sto[p]) << 8 | sto[p + 1]; }

    // Enters p into the tables, once every position before it is in.
    void remember(std::uint32_t p) {
        if (p + 1 >= unclen) return;
        pairs_[pair(p)] = p + 1;
        triples_[hash3(p)] = p + 1;
        const std::uint32_t b = hash4(p) >> (hash_bits - bucket_bits);
        newest_[b] = std::uint8_t((newest_[b] + 1) % bucket_slots);
        slots_[std::size_t(b) * bucket_slots + newest_[b]] = p + 1;
    }

    // Matches at p, each longer than the one before and at the nearest offset found
    // for its length.
    // Adds a match of len at offset when it is longer than the last one listed.
    void offer(std::uint32_t len, std::uint32_t offset) {
        if (!matches_.empty() && len <= matches_.back().len) return;
        if (!matches_.empty() && matches_.back().offset == offset)
            matches_.back().len = len;
        else
            matches_.push_back({len, offset});
    }

    // Inside a long match found at an earlier position, the buckets are not searched:
    // that match, one byte shorter at each step, stands for what it would find.
    void find_matches(std::uint32_t p, std::uint32_t limit, std::uint32_t nice) {
        matches_.clear();
        const Match carried = carried_;
        carried_ = {0, 0};
        carrying_ = false;
        if (limit < c4_min_match) return;
        if (const std::uint32_t q = pairs_[pair(p)]; q != no_position) offer(2, p - (q - 1));
        if (limit < 3) return;
        // The nearest three equal bytes, then the bucket of positions with four.
        if (const std::uint32_t q = triples_[hash3(p)]; q != no_position && p - (q - 1) <= c4_farthest) {
            const std::uint32_t len = common_length(q - 1, p, limit);
            if (len >= 3) offer(len, p - (q - 1));
        }
        if (carried.len > carried_from) {
            offer(carried.len - 1, carried.offset);
            carried_ = {carried.len - 1, carried.offset};
            carrying_ = matches_.back().offset == carried.offset;
            return;
        }
        std::uint32_t best = matches_.empty() ? 2 : std::max(2u, matches_.back().len);
        const std::uint32_t b = hash4(p) >> (hash_bits - bucket_bits);
        const std::uint32_t* bucket = slots_.get() + std::size_t(b) * bucket_slots;
        for (std::uint32_t age = 0; age < bucket_slots && best < nice; ++age) {
            const std::uint32_t cand = bucket[(newest_[b] + bucket_slots - age) % bucket_slots];
            if (cand == no_position) break;
            const std::uint32_t q = cand - 1;
            if (p - q > c4_farthest) break;
            if (sto[q + best] != sto[p + best]) continue;
            const std::uint32_t len = common_length(q, p, limit);
            if (len <= best) continue;
            best = len;
            offer(len, p - q);
        }
        if (!matches_.empty()) carried_ = matches_.back();
    }

    // Every step from the ways kept at p; returns the next position to expand.
    std::uint32_t expand(std::uint32_t p) {
        State* set = at(p);
        const int n = count_[p];
        // The last byte is left to a literal run: the stream ends with one.
        const std::uint32_t limit = std::min(c4_longest_match, unclen - p - 1);
        const std::uint32_t nice = offered_ > work_per_byte * p + spare_work ? lean_nice_length : nice_length;
        int cheapest = 0;
        std::uint32_t longest = 0;
        for (int i = 0; i < n; ++i) {
            const State s = set[i];
            if (s.cost < set[cheapest].cost) cheapest = i;
            State lit{s.cost + literal_bits(s.run), s.rep, s.run + 1, 1, std::uint8_t(i), step_literal};
            if (lit.run == c4_longest_run) lit.run = 0;  // a full run is followed as a match is
            put(p + 1, lit);
            if (s.run == 0) continue;
            const std::uint32_t len = common_length(p - s.rep, p, limit);
            if (len < c4_min_match) continue;
            longest = std::max(longest, len);
            const std::uint32_t first = len >= nice ? len : c4_min_match;
            for (std::uint32_t l = first; l <= len; l = next_length(l, first, len))
                put(p + l, {s.cost + 1 + gamma_bits(l - 1), s.rep, 0, l, std::uint8_t(i), step_repeat});
        }
        find_matches(p, limit, nice);
        const State base = set[cheapest];
        std::uint32_t shorter = c4_min_match - 1;
        for (const Match& m : matches_) {
            const std::uint32_t cost = base.cost + new_offset_bits(m.offset);
            std::uint32_t first = m.len >= nice ? m.len : shorter + 1;
            if (carrying_ && &m == &matches_.back()) first = std::max(first, m.len + 1 - carried_lengths);
            for (std::uint32_t l = first; l <= m.len; l = next_length(l, first, m.len))
                put(p + l, {cost + gamma_bits(l - 1), m.offset, 0, l, std::uint8_t(cheapest), step_new});
            shorter = m.len;
            longest = std::max(longest, m.len);
        }
        if (longest < nice) return p + 1;
        carried_ = {0, 0};  // the positions inside are not expanded
        return p + longest;
    }

    // The cheapest way to the end, as tokens, literal steps gathered into runs.
    std::vector<C4Token> tokens() {
        std::vector<C4Token> reversed;
        std::uint32_t p = unclen;
        State* set = at(p);
        int i = 0;
        for (int j = 1; j < count_[p]; ++j)
            if (set[j].cost < set[i].cost) i = j;
        std::uint32_t run = 0;
        while (p > 0) {
            const State s = at(p)[i];
            if (s.step == step_literal) {
                ++run;
            } else {
                if (run) reversed.push_back({run, 0, false});
                run = 0;
                reversed.push_back({s.len, s.rep, s.step == step_repeat});
            }
            p -= s.len;
            i = s.from;
        }
        if (run) reversed.push_back({run, 0, false});
        std::vector<C4Token> out;
        for (auto t = reversed.rbegin(); t != reversed.rend(); ++t) {
            if (t->offset != 0) {
                out.push_back(*t);
                continue;
            }
            for (std::uint32_t left = t->length; left > 0;) {
                const std::uint32_t piece = std::min(left, c4_longest_run);
                out.push_back({piece, 0, false});
                left -= piece;
            }
        }
        return out;
    }

    std::unique_ptr<State[]> states_;
    std::unique_ptr<std::uint8_t[]> count_;
    std::unique_ptr<std::uint32_t[]> slots_;
    std::unique_ptr<std::uint8_t[]> newest_;
    std::unique_ptr<std::uint32_t[]> pairs_, triples_;
    std::vector<Match> matches_;
    Match carried_{0, 0};  // the longest match of the position before
    bool carrying_ = false;  // the last of matches_ is the carried one
    std::uint64_t offered_ = 0;  // calls of put
};

}  // namespace

void pacc4() {
    std::memset(sto + unclen, 0, sto_reach);
    const std::vector<C4Token> tokens = Parser().parse();
    write_c4(tokens);
}
