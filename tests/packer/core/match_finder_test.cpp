// The fast match finder against the literal scans: both packers must write the
// very same stream on random, repetitive and real inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "packer_test_support.h"

namespace {

struct EqualityCase {
    const char* name;
    std::function<Bytes()> make;
};
void PrintTo(const EqualityCase& c, std::ostream* os) { *os << c.name; }

Bytes repeated(const Bytes& unit, std::size_t n) {
    Bytes b;
    while (b.size() < n) b.insert(b.end(), unit.begin(), unit.end());
    b.resize(n);
    return b;
}

Bytes head_of(const std::filesystem::path& path, std::size_t n) {
    Bytes b = read_file(path);
    b.resize(std::min(b.size(), n));
    return b;
}

// A period just past the long window, with a few bytes changed on every pass, so
// that the window's far edge decides which candidates are still there.
Bytes period_past_window() {
    const Bytes unit = mixed_bytes(65537, 7);
    Bytes b = repeated(unit, 140000);
    for (std::size_t i = 0; i < b.size(); i += 4099) b[i] ^= 0x5A;
    return b;
}

const EqualityCase equality_cases[] = {
    {"random_bytes", [] { return random_bytes(6000, 256, 1); }},
    {"random_two_letters", [] { return random_bytes(9000, 2, 2); }},
    {"random_four_letters", [] { return random_bytes(9000, 4, 3); }},
    {"zeros", [] { return Bytes(100000, 0); }},
    {"period_3", [] { return repeated({1, 2, 3}, 20000); }},
    {"period_200", [] { return repeated(random_bytes(200, 256, 4), 30000); }},
    {"period_300", [] { return repeated(random_bytes(300, 256, 5), 30000); }},
    {"period_1100", [] { return repeated(random_bytes(1100, 256, 6), 40000); }},
    {"period_past_long_window", period_past_window},
    {"mixed", [] { return mixed_bytes(200000, 8); }},
    {"picture_16_colours", [] { return read_file(sample("chelsea16.bmp")); }},
    {"picture_24_bit", [] { return head_of(sample("coffee.bmp"), 120000); }},
    {"program", [] { return head_of("/proc/self/exe", 150000); }},
};

class MatchFinderEquality : public testing::TestWithParam<EqualityCase> {};

TEST_P(MatchFinderEquality, C2StreamIsTheLiteralScansStream) {
    const Bytes input = GetParam().make();
    ASSERT_FALSE(input.empty());
    EXPECT_EQ(core_pack(Method::c2, input), reference_c2(input));
}

TEST_P(MatchFinderEquality, C3StreamIsTheLiteralScansStream) {
    const Bytes input = GetParam().make();
    ASSERT_FALSE(input.empty());
    EXPECT_EQ(core_pack(Method::c3, input), reference_c3(input));
}

INSTANTIATE_TEST_SUITE_P(Inputs, MatchFinderEquality, testing::ValuesIn(equality_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every length from the tiny ones up: the openings, the clipping at the end and the
// bytes past the end, which read as 0 whatever an earlier file left there.
TEST(MatchFinderEquality, ShortInputsOfEveryLength) {
    for (std::size_t n = 0; n <= 300; ++n) {
        for (const Bytes& input : {random_bytes(n, 3, static_cast<std::uint32_t>(n)), Bytes(n, 0)}) {
            EXPECT_EQ(core_pack(Method::c2, input), reference_c2(input)) << n;
            EXPECT_EQ(core_pack(Method::c3, input), reference_c3(input)) << n;
        }
    }
}

}  // namespace
