// The C4 parse: a walk over the input positions that keeps, at every position, the
// few cheapest ways found to reach it (each with the offset a repeat would use and
// whether a literal run is open), and extends each by a literal, a repeat of its
// last offset, or a match with a new offset found through hash chains. Costs are
// counted in bits of the stream.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "c4.h"
#include "packer_state.h"

namespace {

constexpr int kept_states = 4;               // ways kept per position
constexpr std::uint32_t nice_length = 128;   // a match this long is taken whole at once
constexpr int chain_depth = 64;              // candidates tried per position
constexpr int hash_bits = 17;
constexpr std::uint32_t no_position = 0;     // chain entries hold position + 1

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

std::uint32_t common_length(std::uint32_t a, std::uint32_t b, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n < limit && sto[a + n] == sto[b + n]) ++n;
    return n;
}

struct Match {
    std::uint32_t len, offset;
};

class Parser {
public:
    Parser()
        : states_(new State[std::size_t(unclen + 1) * kept_states]),
          count_(new std::uint8_t[unclen + 1]()),
          chain_(new std::uint32_t[unclen + 1]),
          heads_(new std::uint32_t[std::size_t(1) << hash_bits]()),
          pairs_(new std::uint32_t[std::size_t(1) << 16]()) {}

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

    std::uint32_t hash3(std::uint32_t p) const {
        const std::uint32_t v = std::uint32_t(sto[p]) | std::uint32_t(sto[p + 1]) << 8 | std::uint32_t(sto[p + 2]) << 16;
        return (v * 2654435761u) >> (32 - hash_bits);
    }
    std::uint32_t pair(std::uint32_t p) const { return std::uint32_t(sto[p]) << 8 | sto[p + 1]; }

    // Enters p into the chains, once every position before it is in.
    void remember(std::uint32_t p) {
        if (p + 1 >= unclen) return;
        pairs_[pair(p)] = p + 1;
        const std::uint32_t h = hash3(p);
        chain_[p] = heads_[h];
        heads_[h] = p + 1;
    }

    // Matches at p, each longer than the one before and at the nearest offset found
    // for its length.
    void find_matches(std::uint32_t p, std::uint32_t limit) {
        matches_.clear();
        if (limit < c4_min_match) return;
        if (const std::uint32_t q = pairs_[pair(p)]; q != no_position) matches_.push_back({2, p - (q - 1)});
        if (limit < 3) return;
        std::uint32_t best = 2;
        std::uint32_t cand = heads_[hash3(p)];
        for (int depth = 0; depth < chain_depth && cand != no_position; ++depth) {
            const std::uint32_t q = cand - 1;
            if (p - q > c4_farthest) break;
            cand = chain_[q];
            if (sto[q + best] != sto[p + best]) continue;
            const std::uint32_t len = common_length(q, p, limit);
            if (len <= best) continue;
            best = len;
            if (!matches_.empty() && matches_.back().offset == p - q)
                matches_.back().len = len;
            else
                matches_.push_back({len, p - q});
            if (len >= nice_length) break;
        }
    }

    // Every step from the ways kept at p; returns the next position to expand.
    std::uint32_t expand(std::uint32_t p) {
        State* set = at(p);
        const int n = count_[p];
        const std::uint32_t limit = std::min(c4_longest_match, unclen - p);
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
            const std::uint32_t first = len >= nice_length ? len : c4_min_match;
            for (std::uint32_t l = first; l <= len; ++l)
                put(p + l, {s.cost + 1 + gamma_bits(l - 1), s.rep, 0, l, std::uint8_t(i), step_repeat});
        }
        find_matches(p, limit);
        const State base = set[cheapest];
        std::uint32_t shorter = c4_min_match - 1;
        for (const Match& m : matches_) {
            const std::uint32_t cost = base.cost + new_offset_bits(m.offset);
            const std::uint32_t first = m.len >= nice_length ? m.len : shorter + 1;
            for (std::uint32_t l = first; l <= m.len; ++l)
                put(p + l, {cost + gamma_bits(l - 1), m.offset, 0, l, std::uint8_t(cheapest), step_new});
            shorter = m.len;
            longest = std::max(longest, m.len);
        }
        return longest >= nice_length ? p + longest : p + 1;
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
    std::unique_ptr<std::uint32_t[]> chain_, heads_, pairs_;
    std::vector<Match> matches_;
};

}  // namespace

void pacc4() {
    std::memset(sto + unclen, 0, sto_reach);
    const std::vector<C4Token> tokens = Parser().parse();
    write_c4(tokens);
}
