// unpack(pack(x)) == x for every method, from the empty file to the largest one.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "packer_state.h"
#include "packer_test_support.h"

namespace {

struct RoundTripCase {
    const char* name;
    std::function<Bytes()> make;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// Long matches across the 64 KiB mark: a block copied from just inside and just
// outside the long window, on both sides of position 65536.
Bytes around_64k() {
    Bytes b = random_bytes(65536 + 3000, 256, 11);
    for (std::size_t i = 0; i < 400; ++i) {
        b[65536 - 200 + i] = b[100 + i];
        b[65536 + 1000 + i] = b[1000 + i + 1];
    }
    return b;
}

const RoundTripCase round_trip_cases[] = {
    {"empty", [] { return Bytes(); }},
    {"one_byte", [] { return Bytes{0x41}; }},
    {"two_bytes", [] { return Bytes{0x41, 0x41}; }},
    {"three_zeros", [] { return Bytes(3, 0); }},
    {"four_bytes", [] { return Bytes{1, 0, 0, 1}; }},
    {"five_bytes", [] { return Bytes{7, 0, 0, 0, 7}; }},
    {"six_bytes", [] { return Bytes{9, 9, 9, 9, 9, 9}; }},
    {"random", [] { return random_bytes(100000, 256, 12); }},
    {"repetitive", [] { return random_bytes(200000, 2, 13); }},
    {"zeros", [] { return Bytes(300000, 0); }},
    {"length_65535", [] { return mixed_bytes(65535, 14); }},
    {"length_65536", [] { return mixed_bytes(65536, 15); }},
    {"length_65537", [] { return mixed_bytes(65537, 16); }},
    {"across_64k", around_64k},
    {"mixed_1mb", [] { return mixed_bytes(1 << 20, 17); }},
    {"random_1mb", [] { return random_bytes(1 << 20, 256, 18); }},
    // The largest input, incompressible: the longest stream the buffers must hold.
    {"largest_random", [] { return random_bytes(sto_size, 256, 19); }},
    {"largest_zeros", [] { return Bytes(sto_size, 0); }},
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EveryMethodGivesTheInputBack) {
    const Bytes input = GetParam().make();
    for (Method method : {Method::c2, Method::c3, Method::c4}) {
        const char* name = method == Method::c2 ? "C2" : method == Method::c3 ? "C3" : "C4";
        const Bytes stream = core_pack(method, input);
        ASSERT_LE(stream.size(), co_size);
        std::string error;
        const Bytes back = core_unpack(method, stream, static_cast<std::uint32_t>(input.size()), error);
        EXPECT_EQ(error, "") << name;
        EXPECT_TRUE(back == input) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, RoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
