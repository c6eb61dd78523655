// The packed-file header and the output names comphead derives from the path.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "packer_state.h"
#include "packer_test_support.h"

namespace {

struct NameCase {
    const char* path;
    const char* stored;  // header bytes 16.. up to the first zero
    const char* fic;
    const char* sfx;
    const char* ext;     // fext, zeros shown as '-'
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << plain_name(c.path); }

const NameCase name_cases[] = {
    {"C:\\ATARI\\Demo.prg", "Demo.prg", "DEMO.FIC", "DEMO.SFX", "PRG"},
    {"C:\\A.PRG", "A.PRG", "A.FIC", "A.SFX", "PRG"},
    {"A.B.PRG", "A.B.PRG", "A.F.FIC", "A.S.SFX", "PRG"},  // the count starts again at the second dot
    {"ABCDEFGHIJKL", "ABCDEFGHIJKL", "ABCDEFGHIJKL", "ABCDEFGHIJKL", "---"},
    {"/home/atari/abcdefghijkl", "abcdefghijkl", "ABCDEFGHIJKL", "ABCDEFGHIJKL", "---"},
    {"games/game.prg", "game.prg", "GAME.FIC", "GAME.SFX", "PRG"},
    {"/home/atari/README", "README", "README.FIC", "README.SFX", "---"},
    {"/home/atari/x.tos", "x.tos", "X.FIC", "X.SFX", "TOS"},
    {"picture.text", "picture.text", "PICTURE.FIC", "PICTURE.SFX", "TEX"},  // three extension letters kept
    // A longer name keeps its last 12 characters.
    {"/data/longer_name.bin", "ger_name.bin", "GER_NAME.FIC", "GER_NAME.SFX", "BIN"},
    {"C:\\longername.bin", "ngername.bin", "NGERNAME.FIC", "NGERNAME.SFX", "BIN"},
    // Only a..z are raised: ASCII signs and the bytes of a UTF-8 name stay as they are.
    {"mixed\\dir/odd{x}~.c", "odd{x}~.c", "ODD{X}~.FIC", "ODD{X}~.SFX", "C--"},
    {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt", "CAF\xC3\xA9.FIC", "CAF\xC3\xA9.SFX", "TXT"},
    {"a|b`@.prg", "a|b`@.prg", "A|B`@.FIC", "A|B`@.SFX", "PRG"},
    {"x.\xF0rg", "x.\xF0rg", "X.FIC", "X.SFX", "\xF0RG"},  // no PRG: 0xF0 is no "p"
    {"C:\\", "", ".FIC", ".SFX", "---"},
};

std::string shown(const char* p, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += p[i] ? p[i] : '-';
    return s;
}

class HeaderNames : public testing::TestWithParam<NameCase> {};

TEST_P(HeaderNames, NameAndOutputNames) {
    const NameCase& c = GetParam();
    core_pack(Method::c2, {1, 2, 3, 4, 5}, c.path);
    const char* stored = reinterpret_cast<const char*>(cmhead + 16);
    EXPECT_EQ(std::string(stored, strnlen(stored, 12)), c.stored);
    EXPECT_EQ(std::string(savfn), c.fic);
    EXPECT_EQ(std::string(savfxn), c.sfx);
    EXPECT_EQ(shown(fext, 3), c.ext);
}

INSTANTIATE_TEST_SUITE_P(Paths, HeaderNames, testing::ValuesIn(name_cases));

TEST(Header, FieldsOfAC3Header) {
    Bytes input = random_bytes(1000, 256, 31);
    const Bytes stream = core_pack(Method::c3, input, "X/PROG.PRG");
    const std::uint32_t n = static_cast<std::uint32_t>(stream.size());
    const Bytes expected_start = {'C', '3', std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                                  std::uint8_t(n), 0, 0, 0x03, 0xE8, input[10], input[11], input[12], input[13],
                                  0, 0, 'P', 'R', 'O', 'G', '.', 'P', 'R', 'G', 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(cmhead, cmhead + 32), expected_start);
}

// Bytes 10 to 13 of a file shorter than 14 bytes: those past its end are zeros,
// whatever an earlier, longer file left in the buffer.
TEST(Header, ShortFileHasZerosForBytes10To13) {
    core_pack(Method::c2, random_bytes(100, 256, 32));
    core_pack(Method::c2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(Bytes(cmhead + 10, cmhead + 16), (Bytes{11, 12, 0, 0, 0, 0}));
    EXPECT_EQ(cmhead[1], '2');
}

}  // namespace
