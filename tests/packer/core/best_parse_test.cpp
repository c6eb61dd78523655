// The shortest-stream packers (--best): their streams keep to the format's limits,
// unpack to the input and are never longer than the scans' streams; on small inputs
// they are exactly as short as a search over every token sequence finds; and the
// longest matches they build on are exact whichever way they are found.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "best_parse.h"
#include "crafted_inputs.h"
#include "packer_state.h"
#include "packer_test_support.h"
#include "tree_matches.h"

namespace {

// The formats as the tests read them: per match token its lengths, distances and size.
struct TokenLimits {
    std::uint32_t min_len, max_len, min_dist, max_dist, bytes;
};
struct Format {
    const char* name;
    Method method;
    void (*best)();
    std::uint32_t opening;  // the first literal run holds at least this many bytes
    std::vector<TokenLimits> tokens;
};
const Format c2_format{"C2", Method::c2, pacc2_best, 3, {{3, 34, 3, 1023, 2}}};
const Format c3_format{"C3", Method::c3, pacc3_best, 4, {{3, 66, 3, 255, 2}, {4, 67, 190, 65535, 3}}};
const Format* const formats[] = {&c2_format, &c3_format};

// What in the stream of an input of `length` bytes breaks the format (empty if nothing).
std::string format_fault(const Format& f, const Bytes& s, std::size_t length) {
    const int method = f.method == Method::c2 ? method_c2 : method_c3;
    std::size_t rd = 0;
    for (bool first = true; rd < s.size() && s[rd] != 0; first = false) {
        const StreamToken t = read_token(method, s.data() + rd, static_cast<std::uint32_t>(s.size() - rd));
        if (t.cut) return "the stream ends inside a token";
        rd += t.size;
        if (!t.match) {
            if (first && t.length < std::min<std::size_t>(f.opening, length)) return "the opening literal run is too short";
            continue;
        }
        if (first) return "the stream opens with a match";
        const TokenLimits& lim = f.tokens[t.size == 3 ? 1 : 0];  // C3's long form has two distance bytes
        if (t.length < lim.min_len || t.length > lim.max_len || t.distance < lim.min_dist || t.distance > lim.max_dist)
            return "match " + std::to_string(t.length) + " at distance " + std::to_string(t.distance) +
                   " is out of its form";
    }
    return rd + 1 == s.size() ? "" : "the end byte is not last";
}

struct InputCase {
    const char* name;
    std::function<Bytes()> make;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// Big-endian 32-bit counter: newer positions land ever closer to the searched one
// in the tree's order, its worst input.
Bytes counter_words(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i / 4) >> (8 * (3 - i % 4)));
    return b;
}

const InputCase inputs[] = {
    {"empty", [] { return Bytes(); }},
    {"one_byte", [] { return Bytes{0x41}; }},
    {"four_bytes", [] { return Bytes{1, 0, 0, 1}; }},
    {"five_equal", [] { return Bytes(5, 7); }},
    {"tiny_repeat", [] { return Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'a', 'b', 'c', 'x'}; }},
    {"random", [] { return random_bytes(100000, 256, 21); }},
    {"two_values", [] { return random_bytes(300000, 2, 22); }},
    {"counter", [] { return counter_words(300000); }},
    {"zeros", [] { return Bytes(300000, 0); }},
    {"mixed_1mb", [] { return mixed_bytes(1 << 20, 23); }},
    {"largest_mixed", [] { return mixed_bytes(sto_size, 24); }},
    {"chelsea_bmp", [] { return read_file(sample("chelsea.bmp")); }},
    {"coffee_bmp", [] { return read_file(sample("coffee.bmp")); }},
};

class BestParse : public testing::TestWithParam<InputCase> {};

TEST_P(BestParse, NeverLongerThanTheScanKeepsTheFormatAndUnpacks) {
    const Bytes input = GetParam().make();
    for (const Format* f : formats) {
        SCOPED_TRACE(f->name);
        const std::size_t greedy = core_pack(f->method, input).size();
        const Bytes best = core_pack_with(f->best, input);
        EXPECT_LE(best.size(), greedy);
        EXPECT_EQ(cmhead[1], f->method == Method::c2 ? method_c2 : method_c3);
        EXPECT_EQ(format_fault(*f, best, input.size()), "");
        std::string error;
        const Bytes back = core_unpack(f->method, best, static_cast<std::uint32_t>(input.size()), error);
        EXPECT_EQ(error, "");
        EXPECT_TRUE(back == input);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BestParse, testing::ValuesIn(inputs),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the scan takes matches that break literal runs, the parse must gain.
TEST(BestParseGain, ShorterThanTheScanOnMixedInput) {
    const Bytes input = mixed_bytes(200000, 25);
    for (const Format* f : formats) EXPECT_LT(core_pack_with(f->best, input).size(), core_pack(f->method, input).size()) << f->name;
}

// The fewest stream bytes over every token sequence the format allows: at every
// position every literal run and every match of every length at every distance,
// compared byte by byte, memoised on the position.
std::size_t exhaustive_minimum(const Format& f, const Bytes& in) {
    const std::size_t n = in.size();
    if (n <= f.opening) return (n > 0 ? 1 + n : 0) + 1;
    constexpr std::size_t unreachable = SIZE_MAX / 2;
    std::vector<std::size_t> rest(n + 1, unreachable);  // fewest bytes for in[i..) and the end byte
    rest[n] = 1;
    for (std::size_t i = n; i-- > 0;) {
        if (i > 0 && i < f.opening) continue;
        for (std::size_t k = i == 0 ? f.opening : 1; k <= 127 && i + k <= n; ++k)
            rest[i] = std::min(rest[i], 1 + k + rest[i + k]);
        if (i < f.opening) continue;
        for (const TokenLimits& t : f.tokens)
            for (std::size_t d = t.min_dist; d <= t.max_dist && d <= i; ++d) {
                std::size_t agree = 0;
                while (agree < t.max_len && i + agree < n && in[i + agree] == in[i - d + agree]) ++agree;
                for (std::size_t len = t.min_len; len <= agree; ++len) rest[i] = std::min(rest[i], t.bytes + rest[i + len]);
            }
    }
    return rest[0];
}

// Repeats of `length` bytes from `distance` back, inside random bytes.
Bytes with_repeat(std::size_t n, std::size_t at, std::size_t distance, std::size_t length, std::uint32_t seed) {
    Bytes b = random_bytes(n, 256, seed);
    for (std::size_t i = 0; i < length; ++i) b[at + i] = b[at + i - distance];
    return b;
}

TEST(BestParseMinimum, EqualsTheExhaustiveSearchOnSmallInputs) {
    std::vector<std::pair<std::string, Bytes>> cases;
    for (std::uint32_t seed = 0; seed < 150; ++seed)
        cases.emplace_back("random " + std::to_string(seed), random_bytes(5 + seed % 70, 2 + seed % 3, seed));
    cases.emplace_back("67 bytes from 200 back: one long match beats a short one and a literal",
                       with_repeat(400, 250, 200, 67, 1));
    cases.emplace_back("from 300 back: long matches only", with_repeat(500, 320, 300, 150, 2));
    cases.emplace_back("from 1000 back: the end of the C2 window", with_repeat(1100, 1010, 1000, 60, 3));
    cases.emplace_back("from 255 and 256 back", with_repeat(600, 400, 255, 20, 4));
    cases.emplace_back("runs and copies", mixed_bytes(700, 5));
    cases.emplace_back("zeros", Bytes(300, 0));
    for (const auto& [name, input] : cases)
        for (const Format* f : formats)
            EXPECT_EQ(core_pack_with(f->best, input).size(), exhaustive_minimum(*f, input)) << name << ", " << f->name;
}

// The longest match of each scan at position p, by comparing every distance.
std::uint32_t longest_by_hand(const Bytes& in, MatchScan scan, std::size_t p) {
    const ScanRule& rule = scan_rule[scan];
    std::uint32_t best = 0;
    const std::size_t limit = std::min<std::size_t>(rule.cap - 1, in.size() - p);
    for (std::size_t d = rule.nearest; d <= rule.window && d <= p; ++d) {
        std::uint32_t agree = 0;
        while (agree < limit && in[p + agree] == in[p - d + agree]) ++agree;
        best = std::max(best, agree);
    }
    return best < rule.min_len ? 0 : best;
}

// Bytes of two values (many candidates for the chains), then a counter (long paths
// in the tree), then two values again: find_longest has to change its way twice.
Bytes changing_input() {
    Bytes b = random_bytes(160000, 2, 33);
    const Bytes counter = counter_words(100000), tail = random_bytes(40000, 2, 34);
    b.insert(b.end(), counter.begin(), counter.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

void load_sto(const Bytes& in) {
    std::copy(in.begin(), in.end(), sto);
    std::fill_n(sto + in.size(), sto_reach, 0);
    unclen = static_cast<std::uint32_t>(in.size());
}

// The ways of finding the longest matches, on input that is hard for each, over and
// beyond the long window: every length by hand at a sample of positions, and every
// reported distance checked.
TEST(LongestMatches, EveryWayIsExact) {
    enum Way { chains, tree, chosen };
    struct HardCase {
        const char* name;
        Bytes (*make)();
        std::vector<Way> ways;
    };
    const HardCase hard[] = {
        {"two_values", [] { return random_bytes(80000, 2, 31); }, {chains, tree, chosen}},
        {"counter", [] { return counter_words(80000); }, {chains, chosen}},
        {"short_counter", [] { return counter_words(20000); }, {tree}},  // the tree is slow on longer ones
        {"mixed", [] { return mixed_bytes(80000, 32); }, {chains, tree, chosen}},
        {"changing", changing_input, {chosen}},
    };
    for (const HardCase& c : hard) {
        const Bytes in = c.make();
        load_sto(in);
        for (MatchScan scan : {scan_c2, scan_c3_short, scan_c3_long}) {
            const ScanRule& rule = scan_rule[scan];
            const std::size_t step = scan == scan_c3_long ? 251 : 13;
            std::vector<std::uint32_t> want(in.size(), 0);
            for (std::size_t p = 0; p < in.size(); ++p)
                if (p % step == 0 || p + 80 > in.size()) want[p] = longest_by_hand(in, scan, p);
            for (Way way : c.ways) {
                SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(way) + ", scan " + std::to_string(scan));
                prepare_matches(scan);
                std::uint64_t unbounded = UINT64_MAX;
                if (way == chosen)
                    ASSERT_TRUE(find_longest(scan, unbounded));
                else
                    ASSERT_TRUE(way == tree ? find_longest_by_tree(scan, UINT32_MAX)
                                            : find_longest_by_chains(scan, UINT32_MAX));
                for (std::size_t p = 0; p < in.size(); ++p) {
                    const std::uint32_t len = longest_len[scan][p], dist = longest_dist[scan][p];
                    if (len > 0) {
                        ASSERT_GE(dist, rule.nearest) << p;
                        ASSERT_LE(dist, std::min<std::size_t>(rule.window, p)) << p;
                        ASSERT_TRUE(std::equal(in.begin() + p, in.begin() + p + len, in.begin() + p - dist)) << p;
                    }
                    if (p % step == 0 || p + 80 > in.size()) {
                        ASSERT_EQ(len, want[p]) << p;
                    }
                }
            }
        }
    }
}

// What makes the changing input a case: neither way alone keeps to the budgets
// that find_longest gives them (128 candidates or nodes per position).
TEST(LongestMatches, ChangingInputDefeatsEachWay) {
    load_sto(changing_input());
    prepare_matches(scan_c3_long);
    EXPECT_FALSE(find_longest_by_chains(scan_c3_long, 128));
    EXPECT_FALSE(find_longest_by_tree(scan_c3_long, 128));
}

// The exact search keeps to the work it is given on the inputs that make each way of
// it work hardest, so their streams stay the shortest; on the zero runs it runs out,
// and the stream, from the longest matches among a few candidates from there on or
// the described scan's, still unpacks and is no longer than the described scan's.
TEST(BestParseBound, ExactWhereItKeepsToItsWorkBoundedElsewhere) {
    const struct {
        const char* name;
        Bytes input;
        bool exact;
    } cases[] = {
        {"two_values", random_bytes(300000, 2, 33), true},
        {"counter", counter_words(300000), true},
        {"mixed", mixed_bytes(300000, 34), true},
        // Of real input, text-like words need the most work, and more per byte at 1 MB.
        {"mixed_1mb", mixed_bytes(1000000, 7), true},
        {"zero_runs", zero_runs(300000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Method method : {Method::c2, Method::c3}) {
            const Bytes greedy = core_pack(method, c.input);
            const Bytes best = core_pack_with(method == Method::c2 ? pacc2_best : pacc3_best, c.input);
            if (method == Method::c3) {
                EXPECT_EQ(best_search_exact, c.exact);
            }
            EXPECT_LE(best.size(), greedy.size());
            std::string error;
            EXPECT_TRUE(core_unpack(method, best, static_cast<std::uint32_t>(c.input.size()), error) == c.input)
                << error;
        }
    }
}

}  // namespace
