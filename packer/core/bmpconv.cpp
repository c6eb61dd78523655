// BMP to PI1: a 320x200 16-colour BMP becomes the ST's low-resolution screen
// with its 3-bit palette, and that screen is packed with C2.
#include <cstring>

#include "packer_state.h"

namespace {

constexpr std::size_t palette_at = 54;     // BMP colour table: blue, green, red, reserved
constexpr std::size_t pixels_at = 118;
constexpr std::size_t info_size = 40;
constexpr std::size_t file_header_size = 14;
constexpr std::uint32_t width = 320;
constexpr std::uint32_t height = 200;
constexpr std::size_t row_bytes = 160;     // two pixels per byte, left one in the high nibble
constexpr std::size_t colours = 16;
constexpr std::uint32_t bits_per_pixel = 4;
constexpr std::size_t planes = bits_per_pixel;  // one bitplane per bit of a colour index
constexpr std::size_t group_pixels = 16;
constexpr std::size_t pi1_palette_at = 2;  // after the resolution word
constexpr std::size_t pi1_screen_at = pi1_palette_at + 2 * colours;
constexpr std::size_t screen_size = row_bytes * height;

std::uint32_t le32(std::size_t at) {
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
           std::uint32_t(in[at + 3]) << 24;
}

std::uint32_t le16(std::size_t at) { return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8; }

// Each component keeps its top three bits: red in bits 10-8, green 6-4, blue 2-0.
void convert_palette() {
    for (std::size_t i = 0; i < colours; ++i) {
        const unsigned char* c = in + palette_at + 4 * i;
        out[pi1_palette_at + 2 * i] = static_cast<unsigned char>(c[2] >> 5);
        out[pi1_palette_at + 2 * i + 1] = static_cast<unsigned char>(((c[1] & 0xE0) >> 1) | (c[0] >> 5));
    }
}

unsigned pixel(const unsigned char* row, std::size_t x) {
    const unsigned char b = row[x / 2];
    return x % 2 == 0 ? b >> 4 : b & 0x0F;
}

// One group of 16 pixels as four bitplane words; bit 15 holds the leftmost pixel.
void convert_group(const unsigned char* row, std::size_t x0, unsigned char* dst) {
    for (std::size_t p = 0; p < planes; ++p) {
        unsigned word = 0;
        for (std::size_t j = 0; j < group_pixels; ++j) word |= ((pixel(row, x0 + j) >> p) & 1u) << (15 - j);
        dst[2 * p] = static_cast<unsigned char>(word >> 8);
        dst[2 * p + 1] = static_cast<unsigned char>(word);
    }
}

// BMP rows are stored bottom row first; the screen starts with the top line.
void convert_screen() {
    unsigned char* dst = out + pi1_screen_at;
    for (std::size_t y = height; y-- > 0;) {
        const unsigned char* row = in + pixels_at + y * row_bytes;
        for (std::size_t x = 0; x < width; x += group_pixels, dst += 2 * planes) convert_group(row, x, dst);
    }
}

}  // namespace

const char* bmp_fault(std::size_t length) {
    if (length < 2 || in[0] != 'B' || in[1] != 'M') return "it does not start with \"BM\"";
    if (length < file_header_size + info_size) return "its header is cut short";
    if (le32(file_header_size) != info_size) return "its header is not the 40-byte BMP info header";
    if (le32(18) != width || le32(22) != height) return "it is not 320 by 200 pixels stored bottom row first";
    if (le16(28) != bits_per_pixel) return "it does not have 4 bits per pixel";
    if (le32(30) != 0) return "it is compressed";
    const std::uint32_t used = le32(46);
    if (used != 0 && used != colours) return "its colour table does not have 16 entries";
    if (le32(10) != pixels_at) return "its pixels do not follow the 16-entry colour table at offset 118";
    if (length < bmp_size) return "it is shorter than the 32118 bytes of a 320x200 16-colour BMP";
    return nullptr;
}

void bmpconv() {
    out[0] = out[1] = 0;  // resolution word: low resolution
    convert_palette();
    convert_screen();
    std::memcpy(sto, out + pi1_screen_at, screen_size);
    std::memcpy(sto + screen_size, out + pi1_palette_at, 2 * colours);
    unclen = static_cast<std::uint32_t>(screen_size + 2 * colours);
    pacc2();
}
