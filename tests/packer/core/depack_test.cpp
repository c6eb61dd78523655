// The unpacker on damaged streams: each fault named, nothing written past the
// stated length, and the match forms of both methods decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "packer_test_support.h"

namespace {

struct DamagedCase {
    const char* name;
    Method method;
    Bytes stream;
    std::uint32_t length;
    const char* fault;
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

const DamagedCase damaged_cases[] = {
    {"empty", Method::c2, {}, 0, "the stream has no end byte"},
    {"no_end_byte", Method::c2, {0x01, 'A'}, 1, "the stream has no end byte"},
    {"literal_cut", Method::c3, {0x05, 'A', 'B'}, 5, "the stream ends inside a literal run"},
    {"literal_too_long", Method::c2, {0x02, 'A', 'B', 0x00}, 1, "a literal run goes past the unpacked length"},
    {"c2_match_cut", Method::c2, {0x03, 'A', 'B', 'C', 0x80}, 6, "the stream ends inside a match"},
    {"c3_long_match_cut", Method::c3, {0x04, 'A', 'B', 'C', 'D', 0xC0, 0x00}, 8, "the stream ends inside a match"},
    {"distance_zero", Method::c2, {0x03, 'A', 'B', 'C', 0x80, 0x00, 0x00}, 6, "a match has the distance 0"},
    {"before_start", Method::c2, {0x03, 'A', 'B', 'C', 0x80, 0x04, 0x00}, 6, "before the start of the file"},
    {"c3_long_before_start", Method::c3, {0x04, 'A', 'B', 'C', 'D', 0xC0, 0x01, 0x00, 0x00}, 8,
     "before the start of the file"},
    {"match_too_long", Method::c2, {0x03, 'A', 'B', 'C', 0x80, 0x03, 0x00}, 5, "a match goes past the unpacked length"},
    {"trailing_garbage", Method::c2, {0x01, 'A', 0x00, 0x00}, 1, "bytes follow the stream's end byte"},
    {"ends_early", Method::c3, {0x01, 'A', 0x00}, 2, "the stream ends before the unpacked length"},
};

class DamagedStreams : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedStreams, FaultIsNamed) {
    const DamagedCase& c = GetParam();
    std::string error;
    const Bytes out = core_unpack(c.method, c.stream, c.length, error);
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_LE(out.size(), c.length);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStreams, testing::ValuesIn(damaged_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    Method method;
    Bytes stream;
    Bytes output;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// "abc", 256 filler bytes in literal runs of 127, 127 and 5, then a C2 match of 3
// at distance 259, whose bits 9-8 sit in the token's bits 6-5.
DecodeCase far_c2_match() {
    DecodeCase c{"c2_distance_bits_9_8", Method::c2, {}, {'a', 'b', 'c'}};
    c.output.insert(c.output.end(), 256, '.');
    for (std::size_t at = 0; at < c.output.size(); at += 127) {
        const std::size_t n = std::min<std::size_t>(127, c.output.size() - at);
        c.stream.push_back(static_cast<std::uint8_t>(n));
        c.stream.insert(c.stream.end(), c.output.begin() + at, c.output.begin() + at + n);
    }
    c.stream.insert(c.stream.end(), {0xA0, 0x03, 0x00});
    c.output.insert(c.output.end(), {'a', 'b', 'c'});
    return c;
}

Bytes abc_repeated(std::size_t n) {
    Bytes b;
    while (b.size() < n) b.insert(b.end(), {'a', 'b', 'c'});
    b.resize(n);
    return b;
}

// One token each: its length and distance fields as the two formats lay them out.
const DecodeCase decode_cases[] = {
    {"c2_overlapping", Method::c2, {0x01, 'z', 0x81, 0x01, 0x00}, Bytes(5, 'z')},
    far_c2_match(),
    {"c3_short_66", Method::c3, {0x01, 'q', 0xBF, 0x01, 0x00}, Bytes(67, 'q')},
    {"c3_long_67", Method::c3, {0x03, 'a', 'b', 'c', 0xFF, 0x00, 0x03, 0x00}, abc_repeated(70)},
};

class Decoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, OutputIsAsTheFormatSays) {
    const DecodeCase& c = GetParam();
    std::string error;
    EXPECT_EQ(core_unpack(c.method, c.stream, static_cast<std::uint32_t>(c.output.size()), error), c.output);
    EXPECT_EQ(error, "");
}

INSTANTIATE_TEST_SUITE_P(Tokens, Decoding, testing::ValuesIn(decode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Random streams and valid ones with one byte changed: each decodes to the stated
// length or names its fault; under the sanitizers, a read or write outside the
// buffers would end the test.
TEST(DamagedStreams, RandomAndMutatedStreamsStayInsideTheBuffers) {
    const Bytes original = mixed_bytes(5000, 51);
    for (Method method : {Method::c2, Method::c3}) {
        const Bytes valid = core_pack(method, original);
        for (std::uint32_t seed = 0; seed < 400; ++seed) {
            Bytes stream = random_bytes(1 + seed % 300, 256, seed);
            std::string error;
            Bytes out = core_unpack(method, stream, seed * 3, error);
            EXPECT_TRUE(!error.empty() || out.size() == seed * 3);

            stream = valid;
            stream[(seed * 7919) % stream.size()] ^= static_cast<std::uint8_t>(1 + seed % 255);
            out = core_unpack(method, stream, static_cast<std::uint32_t>(original.size()), error);
            EXPECT_TRUE(!error.empty() || out.size() == original.size());
        }
    }
}

}  // namespace
