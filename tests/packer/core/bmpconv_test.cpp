// BMP to PI1: palette words, bitplanes, the three files, the header checks, and
// the picture as netpbm's independent reader sees it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "commands.h"
#include "packer_test_support.h"

namespace {

namespace fs = std::filesystem;

using testfiles::Rgb;

// Stores the low n bytes of v, lowest first, over bytes already in b; the vector isn't grown, so
// at + n must stay within its size. For example 416 (0x1A0) at offset 18 with n = 4 gives A0 01 00
// 00.
void put_le(Bytes& b, std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 320x200 16-colour BMP: colour table from palette, pixel (x, y) (y = 0 at the top) from index.
Bytes make_bmp(const std::array<Rgb, 16>& palette, const std::function<unsigned(int, int)>& index) {
    return testfiles::bmp4(320, 200, palette, index);
}

// Entry i has all components at i * 17, so the greys run evenly from 0 to 15 * 17 = 255.
std::array<Rgb, 16> grey_palette() {
    std::array<Rgb, 16> p{};
    for (int i = 0; i < 16; ++i) p[i] = {i * 17, i * 17, i * 17};
    return p;
}

TEST(BmpConversion, PaletteWordAndFirstScreenGroup) {
    ScratchDir dir;
    std::array<Rgb, 16> palette = grey_palette();
    palette[1] = {255, 128, 0};
    // Index 15 has all four bits set, so this one pixel must show up in each bitplane, while index
    // 0 leaves the rest of the screen zero.
    write_file("test.bmp", make_bmp(palette, [](int x, int y) { return x == 0 && y == 0 ? 15u : 0u; }));
    const CommandResult r = convert_bmp("test.bmp");
    ASSERT_TRUE(r.ok) << r.message;
    // Must stop the test on failure, since the loop below indexes three entries.
    ASSERT_EQ(r.written.size(), 3u);
    // 32034 is a 2-byte resolution word, 32 palette bytes and 32000 screen bytes; STPIC lacks the
    // resolution word. The packed size is taken from the disk, so this initialiser has to run
    // after the conversion.
    const std::pair<const char*, std::size_t> written[] = {{"OutSt.PI1", 32034}, {"STPIC", 32032}, {"STP.FIC", fs::file_size("STP.FIC")}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.written[i].name, written[i].first);
        EXPECT_EQ(r.written[i].input_bytes, 32118u);
        EXPECT_EQ(r.written[i].output_bytes, written[i].second);
    }

    const Bytes pi1 = read_file("OutSt.PI1");
    ASSERT_EQ(pi1.size(), 32034u);
    EXPECT_EQ(pi1[0], 0);
    EXPECT_EQ(pi1[1], 0);
    // Palette words start at byte 2, so entry 1 is at bytes 4 and 5. Keeping the top three bits of
    // 255, 128, 0 gives 7, 4, 0, hence 0x0740.
    EXPECT_EQ(pi1[4], 0x07);
    EXPECT_EQ(pi1[5], 0x40);
    Bytes screen(32000, 0);
    // The four planes are interleaved as 16-bit big-endian words; the leftmost pixel is the top
    // bit of each word, at bytes 0, 2, 4 and 6.
    for (int p = 0; p < 4; ++p) screen[2 * p] = 0x80;
    EXPECT_TRUE(Bytes(pi1.begin() + 34, pi1.end()) == screen);

    // "STPIC" is the screen, then the palette; "STP.FIC" packs it with C2.
    const Bytes stpic = read_file("STPIC");
    ASSERT_EQ(stpic.size(), 32032u);
    EXPECT_TRUE(Bytes(stpic.begin(), stpic.begin() + 32000) == screen);
    EXPECT_EQ(Bytes(stpic.begin() + 32000, stpic.end()), Bytes(pi1.begin() + 2, pi1.begin() + 34));
    const Bytes fic = read_file("STP.FIC");
    ASSERT_GT(fic.size(), 32u);
    EXPECT_EQ(fic[1], '2');
    EXPECT_EQ(std::string(fic.begin() + 16, fic.begin() + 24), "test.bmp");
    EXPECT_TRUE(Bytes(fic.begin() + 32, fic.end()) == reference_c2(stpic));
}

struct BmpFault {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* message;
};
void PrintTo(const BmpFault& c, std::ostream* os) { *os << c.name; }

// Each entry spoils one property of an otherwise valid file, so the message can be tied to a
// single check. The last one is a byte short of 118 header and table bytes plus 200 rows of 160.
const BmpFault bmp_faults[] = {
    {"signature", [](Bytes& b) { b[1] = 'X'; }, "it does not start with \"BM\""},
    {"cut_header", [](Bytes& b) { b.resize(40); }, "its header is cut short"},
    {"info_header", [](Bytes& b) { put_le(b, 14, 124, 4); }, "not the 40-byte BMP info header"},
    {"width", [](Bytes& b) { put_le(b, 18, 416, 4); }, "not 320 by 200 pixels"},
    {"top_down", [](Bytes& b) { put_le(b, 22, static_cast<std::uint32_t>(-200), 4); }, "not 320 by 200 pixels"},
    {"eight_bits", [](Bytes& b) { put_le(b, 28, 8, 2); }, "does not have 4 bits per pixel"},
    {"compressed", [](Bytes& b) { put_le(b, 30, 2, 4); }, "it is compressed"},
    {"eight_colours", [](Bytes& b) { put_le(b, 46, 8, 4); }, "colour table does not have 16 entries"},
    {"pixel_offset", [](Bytes& b) { put_le(b, 10, 122, 4); }, "offset 118"},
    {"short_file", [](Bytes& b) { b.resize(32117); }, "shorter than the 32118 bytes"},
};

class BmpFaults : public testing::TestWithParam<BmpFault> {};

TEST_P(BmpFaults, ClearMessageAndNothingWritten) {
    ScratchDir dir;
    Bytes bmp = make_bmp(grey_palette(), [](int x, int) { return unsigned(x % 16); });
    GetParam().damage(bmp);
    write_file("bad.bmp", bmp);
    const CommandResult r = convert_bmp("bad.bmp");
    EXPECT_FALSE(r.ok);
    // rfind with start 0 can match only at the beginning, so this tests a prefix.
    EXPECT_EQ(r.message.rfind("Not a 320x200 16-colour BMP! bad.bmp: ", 0), 0u) << r.message;
    EXPECT_NE(r.message.find(GetParam().message), std::string::npos) << r.message;
    // The one entry is bad.bmp, which the test wrote itself.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Headers, BmpFaults, testing::ValuesIn(bmp_faults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpConversion, MissingFileIsAnOpenError) {
    ScratchDir dir;
    const CommandResult r = convert_bmp("none.bmp");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("File open error! none.bmp", 0), 0u) << r.message;
    EXPECT_TRUE(fs::is_empty("."));
}

// Reads a binary PPM (P6) as written by netpbm.
bool read_ppm(const fs::path& path, int& width, int& height, int& maxval, Bytes& pixels) {
    const Bytes f = read_file(path);
    std::string head(f.begin(), f.begin() + std::min<std::size_t>(f.size(), 32));
    int used = 0;
    // %n stores how many characters were read but does not count as a conversion, so success is 3.
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used) != 3) return false;
    // A single whitespace byte separates maxval from the pixels.
    pixels.assign(f.begin() + used + 1, f.end());
    return pixels.size() == std::size_t(width) * height * 3;
}

// The converted sample as pi1toppm renders it: every pixel the BMP's colour with
// each component cut to its top three bits.
TEST(BmpConversion, Pi1toppmShowsTheBmpColours) {
    if (std::system("command -v pi1toppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "netpbm's pi1toppm is not installed";
    ScratchDir dir;
    const Bytes bmp = read_file(sample("chelsea16.bmp"));
    ASSERT_TRUE(convert_bmp(sample("chelsea16.bmp").string()).ok);
    ASSERT_EQ(std::system("pi1toppm OutSt.PI1 >out.ppm 2>/dev/null"), 0);
    int width = 0, height = 0, maxval = 0;
    Bytes rgb;
    ASSERT_TRUE(read_ppm("out.ppm", width, height, maxval, rgb));
    ASSERT_EQ(width, 320);
    ASSERT_EQ(height, 200);
    // Mismatches are counted, so a bad picture gives one failure instead of up to 192000.
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // BMP rows are stored bottom up, two pixels to a byte with the left one in the high
            // nibble. Pixel (3, 199) is the low nibble of byte 119.
            const std::uint8_t cell = bmp[118 + (199 - y) * 160 + x / 2];
            const unsigned index = x % 2 ? cell & 0x0F : cell >> 4;
            for (int c = 0; c < 3; ++c) {
                // Table entries are blue, green, red and a spare byte, so 2 - c turns them into
                // the PPM's red, green, blue order.
                const unsigned level = bmp[54 + 4 * index + (2 - c)] >> 5;
                const unsigned shown = rgb[(std::size_t(y) * 320 + x) * 3 + c];
                // Adding 3 before dividing by 7 rounds to the nearest value: level 4 at maxval 255
                // gives 1023 / 7 = 146.
                if (shown != (level * unsigned(maxval) + 3) / 7) ++wrong;
            }
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
