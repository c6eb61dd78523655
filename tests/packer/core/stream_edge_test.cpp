// The streams of the described edge cases, byte for byte or token by token.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "packer_test_support.h"

namespace {

struct StreamCase {
    const char* name;
    Method method;
    Bytes input;
    Bytes stream;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes three_then_hundred() {
    Bytes b = text("abc");
    b.insert(b.end(), 100, 'x');
    return b;
}

const StreamCase stream_cases[] = {
    {"c2_four_bytes", Method::c2, text("ABCD"), {0x04, 'A', 'B', 'C', 'D', 0x00}},
    {"c3_five_bytes", Method::c3, text("ABABC"), {0x05, 'A', 'B', 'A', 'B', 'C', 0x00}},
    {"c2_empty", Method::c2, {}, {0x00}},
    {"c3_empty", Method::c3, {}, {0x00}},
    {"c2_three_bytes", Method::c2, text("AAA"), {0x03, 'A', 'A', 'A', 0x00}},
    {"c3_four_bytes", Method::c3, text("AAAA"), {0x04, 'A', 'A', 'A', 'A', 0x00}},
    // Literal run of 6, 34 at distance 3 (overlapping), the earliest 35-byte candidate
    // at distance 37, then the 29 bytes left from distance 71.
    {"c2_three_then_hundred", Method::c2, three_then_hundred(),
     {0x06, 'a', 'b', 'c', 'x', 'x', 'x', 0x9F, 0x03, 0x9F, 0x25, 0x9A, 0x47, 0x00}},
    // A match that runs into the zeros past the end, with 1 or 2 bytes left: literal run.
    {"c2_past_end_one_left", Method::c2, {'A', 0, 0, 'A'}, {0x03, 'A', 0, 0, 0x01, 'A', 0x00}},
    {"c2_past_end_two_left", Method::c2, {'A', 'B', 0, 0, 0, 'A', 'B'},
     {0x05, 'A', 'B', 0, 0, 0, 0x02, 'A', 'B', 0x00}},
    {"c3_past_end_one_left", Method::c3, {'A', 0, 0, 0, 'A'}, {0x04, 'A', 0, 0, 0, 0x01, 'A', 0x00}},
    // With 3 bytes left the match is shortened to them.
    {"c2_past_end_shortened", Method::c2, {'A', 'B', 'C', 0, 'A', 'B', 'C'},
     {0x04, 'A', 'B', 'C', 0, 0x80, 0x04, 0x00}},
};

class EdgeStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(EdgeStreams, StreamIsAsWorkedOut) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(core_pack(c.method, c.input), c.stream);
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeStreams, testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Token {
    std::size_t at;  // output position where the token starts
    Bytes bytes;
};

// Splits a C3 stream into its tokens.
std::vector<Token> c3_tokens(const Bytes& s) {
    std::vector<Token> tokens;
    std::size_t rd = 0, at = 0;
    while (rd < s.size() && s[rd] != 0) {
        const std::uint8_t t = s[rd];
        const std::size_t size = t < 0x80 ? 1u + t : t < 0xC0 ? 2 : 3;
        tokens.push_back({at, Bytes(s.begin() + rd, s.begin() + rd + size)});
        at += t < 0x80 ? t : (t & 0x3F) + (t < 0xC0 ? 3u : 4u);
        rd += size;
    }
    return tokens;
}

Bytes token_at(const Bytes& stream, std::size_t at) {
    for (const Token& t : c3_tokens(stream))
        if (t.at == at) return t.bytes;
    return {};
}

constexpr std::size_t probe = 1500;  // where the repeats below start

// Random bytes with the repeats placed: the bytes at probe repeat `near_len` bytes
// from probe - near and `far_len` bytes from probe - far.
Bytes with_repeats(std::size_t near, std::size_t near_len, std::size_t far, std::size_t far_len) {
    Bytes b = random_bytes(2600, 256, 21);
    const Bytes pattern = random_bytes(80, 256, 22);
    // Each copy ends with its own changed byte, so no two copies go on alike.
    auto place = [&](std::size_t at, std::size_t len, std::uint8_t change) {
        std::copy(pattern.begin(), pattern.begin() + len, b.begin() + at);
        b[at + len] = static_cast<std::uint8_t>(pattern[len] ^ change);
    };
    if (far_len) place(probe - far, far_len, 0x55);
    if (near_len) place(probe - near, near_len, 0xAA);
    place(probe, std::max(near_len, far_len), 0xFF);
    return b;
}

struct ChoiceCase {
    const char* name;
    Bytes input;
    Bytes token;  // the token written at probe
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

const ChoiceCase choice_cases[] = {
    {"short_10_beats_long_11", with_repeats(100, 10, 1000, 11), {0x87, 100}},
    {"long_12_beats_short_10", with_repeats(100, 10, 1000, 12), {0xC8, 0x03, 0xE8}},
    {"repeat_70_at_100_is_short_66", with_repeats(100, 70, 0, 0), {0xBF, 100}},
    {"repeat_70_at_1000_is_long_67", with_repeats(0, 0, 1000, 70), {0xFF, 0x03, 0xE8}},
};

class MatchChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(MatchChoice, TokenAtTheRepeat) {
    const ChoiceCase& c = GetParam();
    const Bytes stream = core_pack(Method::c3, c.input);
    EXPECT_EQ(token_at(stream, probe), c.token);
    EXPECT_EQ(stream, reference_c3(c.input));
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchChoice, testing::ValuesIn(choice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchChoice, RepeatOf70AtDistance100GoesOnAfterTheShort66) {
    const Bytes stream = core_pack(Method::c3, with_repeats(100, 70, 0, 0));
    const Bytes next = token_at(stream, probe + 66);
    ASSERT_FALSE(next.empty());
    EXPECT_GE(next[0], 0x80) << "the last 4 bytes of the repeat are a match again";
}

// 300 bytes without a repeated three-byte string: runs of 127, 127 and 46.
TEST(LiteralRuns, ThreeHundredUnmatchedBytes) {
    Bytes input;
    for (int i = 0; i < 300; ++i) input.push_back(static_cast<std::uint8_t>(i < 256 ? i : 255 - (i - 256) * 3));
    for (Method method : {Method::c2, Method::c3}) {
        const Bytes s = core_pack(method, input);
        ASSERT_EQ(s.size(), 300u + 3 + 1);
        EXPECT_EQ(s[0], 127);
        EXPECT_EQ(s[128], 127);
        EXPECT_EQ(s[256], 46);
        EXPECT_EQ(s.back(), 0);
    }
}

// Up to position 259 only the short search runs, so a small file has no long token.
TEST(LongSearch, SmallFilesUseShortMatchesOnly) {
    Bytes input = random_bytes(260, 256, 23);
    std::copy(input.begin() + 2, input.begin() + 70, input.begin() + 192);  // a repeat at distance 190
    for (const Token& t : c3_tokens(core_pack(Method::c3, input))) EXPECT_LT(t.bytes[0], 0xC0) << t.at;
}

// A long match with no more than 3 bytes left becomes the last literal run.
TEST(LongSearch, LongMatchPastTheEndWithThreeLeft) {
    Bytes input = random_bytes(1000, 256, 24);
    const std::uint8_t tail[] = {0x11, 0x22, 0x33};
    std::copy(std::begin(tail), std::end(tail), input.begin() + 500);
    input[503] = input[504] = 0;  // the zeros past the end continue the match to 5 bytes
    input[505] = 0x44;
    std::copy(std::begin(tail), std::end(tail), input.end() - 3);
    const Bytes s = core_pack(Method::c3, input);
    EXPECT_EQ(Bytes(s.end() - 5, s.end()), (Bytes{0x03, 0x11, 0x22, 0x33, 0x00}));
    EXPECT_EQ(s, reference_c3(input));
}

}  // namespace
