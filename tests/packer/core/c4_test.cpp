// C4: the bit layout of small streams, the faults of damaged ones, long literal runs,
// its size against C3 --best, and the command's choice of the shorter of C4 and C3 --best.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "best_parse.h"
#include "c4.h"
#include "packer_state.h"
#include "packer_test_support.h"

namespace {

struct LayoutCase {
    const char* name;
    Bytes input;
    Bytes stream;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Worked out by hand from docs/c4-format.md.
const LayoutCase layout_cases[] = {
    // Nothing to unpack: no token at all.
    {"empty", {}, {}},
    // Flag 0, the number 1, the literal byte (whole, after the flag byte); the run
    // completes the file and so ends the stream.
    {"one_literal", {'A'}, {0x40, 'A'}},
    // A run of 2 (bits 001), a new offset: high part 1, low byte 0x01 (offset 2),
    // length - 1 = 2 (bits 001), whose last bit starts the second flag byte; then the
    // last byte as a run of 1 (flag 0, bit 1).
    {"literals_and_match", {'A', 'B', 'A', 'B', 'A', 'B'}, {0x1C, 'A', 'B', 0x01, 0xA0, 'B'}},
};

class C4Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(C4Layout, PacksToTheStreamWorkedOut) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(core_pack(Method::c4, c.input), c.stream);
    EXPECT_EQ(cmhead[1], '4');
    std::string error;
    EXPECT_EQ(core_unpack(Method::c4, c.stream, std::uint32_t(c.input.size()), error), c.input);
    EXPECT_EQ(error, "");
}

INSTANTIATE_TEST_SUITE_P(Streams, C4Layout, testing::ValuesIn(layout_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Streams written by hand that a decoder must read, or refuse for the reason given.
struct StreamCase {
    const char* name;
    Bytes stream;
    std::uint32_t length;  // the unpacked length of the header
    const char* fault;     // nullptr: unpacks to `output`
    Bytes output;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const StreamCase stream_cases[] = {
    // Literals "ab", a match of 2 at offset 2, literal "x", a repeat of 2 bytes at
    // offset 2 (flag 0 after literals), literal "b": "ababxbxb".
    // Bits: 0 001 ["ab"] | 1 1 [01] 1 | 0 1 ["x"] | 0 1 | 0 1 ["b"].
    {"repeat_after_literals",
     {0x1E, 'a', 'b', 0x01, 0xA8, 'x', 'b'},
     8, nullptr, {'a', 'b', 'a', 'b', 'x', 'b', 'x', 'b'}},
    // "AB", then a match of 2 at offset 2 that completes the file.
    {"match_at_end", {0x1E, 'A', 'B', 0x01}, 4, "the stream ends with a match", {}},
    {"bytes_after_end", {0x40, 'A', 0x00}, 1, "bytes follow the stream's last literal run", {}},
    {"number_of_17_bits", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, "a number has more than 16 bits", {}},
    {"number_over_65536", {0xA0, 0x00, 0x00, 0x00, 0x40}, 1, "a number is larger than 65536", {}},
    // A new offset whose high part + 1 is 65536 (flag 1, 32 zero bits and a 1).
    {"offset_high_part_65536", {0x80, 0x00, 0x00, 0x00, 0x40}, 1, "an offset is beyond", {}},
    // A new offset of 6 with nothing unpacked yet.
    {"offset_before_start", {0xC0, 0x05, 0x80, 0x00, 0x00, 0x00, 0x20}, 2, "a match reaches before the start", {}},
    {"run_past_length", {0x10, 'A', 'B'}, 1, "a literal run goes past the unpacked length", {}},
    {"run_cut", {0x0C, 'x', 'y'}, 5, "the stream ends inside a literal run", {}},
    {"short_of_length", {0x40, 'A'}, 2, "the stream ends before the unpacked length", {}},
};

class C4Stream : public testing::TestWithParam<StreamCase> {};

TEST_P(C4Stream, UnpacksOrNamesItsFault) {
    const StreamCase& c = GetParam();
    std::string error;
    const Bytes out = core_unpack(Method::c4, c.stream, c.length, error);
    if (!c.fault) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(out, c.output);
    } else {
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, C4Stream, testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every pair of bytes once (a de Bruijn sequence), so that nothing in it matches
// and its literal run reaches the longest length and beyond.
Bytes pairs_once() {
    Bytes out;
    std::vector<int> a(3, 0);
    std::function<void(int, int)> walk = [&](int t, int p) {
        if (t > 2) {
            if (2 % p == 0)
                for (int j = 1; j <= p; ++j) out.push_back(std::uint8_t(a[j]));
            return;
        }
        a[t] = a[t - p];
        walk(t + 1, p);
        for (int j = a[t - p] + 1; j < 256; ++j) {
            a[t] = j;
            walk(t + 1, t);
        }
    };
    walk(1, 1);
    return out;
}

// Runs around the longest one: a run of exactly 65536 bytes is followed as a match
// is, so that another run or a new offset comes next.
TEST(C4LongRuns, RunsOfAndBeyondTheLongestLengthGoBack) {
    const Bytes unique = pairs_once();
    ASSERT_EQ(unique.size(), 65536u);
    for (std::size_t extra : {0u, 1u, 2u, 100u}) {
        Bytes input = unique;
        for (std::size_t i = 0; i < extra; ++i) input.push_back(std::uint8_t(i * 7 + 1));
        // Then a stretch the repeat or a new offset picks up.
        input.insert(input.end(), unique.begin() + 1000, unique.begin() + 1200);
        SCOPED_TRACE(extra);
        const Bytes stream = core_pack(Method::c4, input);
        std::string error;
        EXPECT_TRUE(core_unpack(Method::c4, stream, std::uint32_t(input.size()), error) == input);
        EXPECT_EQ(error, "");
        EXPECT_LT(stream.size(), input.size());
    }
}

// C4 against the shortest C3 stream: never more than 0.1% longer, on code, text, a
// picture, noise and runs, long and short.
constexpr char short_text[] = "Short texts pack little, and their streams must not grow.";

struct SizeCase {
    const char* name;
    std::function<Bytes()> make;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase size_cases[] = {
    {"program", [] { return read_file(std::filesystem::path(SFX_FIXTURES) / "RELOC.PRG"); }},
    {"picture", [] { return read_file(sample("chelsea.bmp")); }},
    {"picture_16_colours", [] { return read_file(sample("chelsea16.bmp")); }},
    {"mixed", [] { return mixed_bytes(300000, 60); }},
    {"random", [] { return random_bytes(200000, 256, 61); }},
    {"four_letters", [] { return random_bytes(100000, 4, 62); }},
    {"zeros", [] { return Bytes(500000, 0); }},
    // Short files, where the fixed cost of a stream shows.
    {"one_byte", [] { return Bytes{'x'}; }},
    {"short_noise", [] { return random_bytes(300, 256, 63); }},
    {"short_text", [] { return Bytes(std::begin(short_text), std::end(short_text) - 1); }},
};

class C4Size : public testing::TestWithParam<SizeCase> {};

TEST_P(C4Size, NoLongerThanC3BestByMoreThanATenthOfAPercent) {
    const Bytes input = GetParam().make();
    const std::size_t c3 = core_pack_with(pacc3_best, input).size();
    const Bytes stream = core_pack(Method::c4, input);
    EXPECT_LE(stream.size() * 1000, c3 * 1001) << "C4 " << stream.size() << ", C3 --best " << c3;
    std::string error;
    EXPECT_TRUE(core_unpack(Method::c4, stream, std::uint32_t(input.size()), error) == input) << error;
}

INSTANTIATE_TEST_SUITE_P(Inputs, C4Size, testing::ValuesIn(size_cases),
                         [](const auto& info) { return std::string(info.param.name); });


// The c4 command's choice: the C4 stream, or the C3 --best one where that is shorter,
// on inputs where the C3 search is not run (code), is run and loses, and is run and
// wins; each stream as its method's own packing makes it, and unpacking back.
struct ChoiceCase {
    const char* name;
    std::function<Bytes()> make;
    int method;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// The program and the prefixes of 8 bytes pack with C4 below 7/8 of the greedy C3
// stream, so C3 --best is not searched for; the short text ties with it (C4 kept).
const ChoiceCase choice_cases[] = {
    {"program", [] { return read_file(std::filesystem::path(SFX_FIXTURES) / "RELOC.PRG"); }, method_c4},
    {"empty", [] { return Bytes{}; }, method_c4},
    {"short_text", [] { return Bytes(std::begin(short_text), std::end(short_text) - 1); }, method_c4},
    {"prefixes_of_8_in_64k", [] { return block_prefixes(65536, 8, 70); }, method_c4},
    {"prefixes_of_24_in_40k", [] { return block_prefixes(40000, 24, 71); }, method_c4},
    {"prefixes_of_24_in_100k", [] { return block_prefixes(100000, 24, 71); }, method_c3},
    {"prefixes_of_48_in_64k", [] { return block_prefixes(65536, 48, 72); }, method_c3},
};

class C4OrC3 : public testing::TestWithParam<ChoiceCase> {};

TEST_P(C4OrC3, KeepsTheShorterStream) {
    const Bytes input = GetParam().make();
    const Bytes c4 = core_pack(Method::c4, input);
    const Bytes c3 = core_pack_with(pacc3_best, input);
    const Bytes chosen = core_pack_with(pacc4_or_c3, input);
    const int method = cmhead[1];
    EXPECT_EQ(method, GetParam().method) << "C4 " << c4.size() << ", C3 --best " << c3.size();
    EXPECT_TRUE(chosen == (method == method_c3 ? c3 : c4));
    EXPECT_EQ(chosen.size(), std::min(c4.size(), c3.size()));
    EXPECT_EQ(c4_candidate_length(), c4.size());
    std::string error;
    EXPECT_TRUE(core_unpack(method == method_c3 ? Method::c3 : Method::c4, chosen, std::uint32_t(input.size()),
                            error) == input)
        << error;
}

INSTANTIATE_TEST_SUITE_P(Inputs, C4OrC3, testing::ValuesIn(choice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
