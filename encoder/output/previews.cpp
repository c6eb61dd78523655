// Preview pictures: 24-bit BMPs that show on a PC what the Atari will display.
#include <algorithm>
#include <cerrno>

#include "output.h"

static uint32_t get32(const uint8_t* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

static void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

static uint32_t pixel_bytes() { return static_cast<uint32_t>(largeur) * 3 * height; }

// The copied header must describe exactly the rows that follow it: an uncompressed
// bottom-up 24-bit picture of the run's size, pixels right after the 54 bytes.
static bool header_fits(const uint8_t* h) {
    return h[0] == 'B' && h[1] == 'M' && get32(h + 10) == kBmpHeader && get32(h + 14) == kBmpInfoHeader &&
           static_cast<int32_t>(get32(h + 18)) == largeur && static_cast<int32_t>(get32(h + 22)) == height &&
           (h[28] | (h[29] << 8)) == 24 && get32(h + 30) == 0;
}

static void form_header() {
    std::fill(previewHeader, previewHeader + kBmpHeader, 0);
    previewHeader[0] = 'B';
    previewHeader[1] = 'M';
    put32(previewHeader + 2, kBmpHeader + pixel_bytes());
    put32(previewHeader + 10, kBmpHeader);
    put32(previewHeader + 14, kBmpInfoHeader);
    put32(previewHeader + 18, largeur);
    put32(previewHeader + 22, height);
    previewHeader[26] = 1;   // planes
    previewHeader[28] = 24;  // bits per pixel
    put32(previewHeader + 34, pixel_bytes());
    put32(previewHeader + 38, kBmpPixelsPerMetre);
    put32(previewHeader + 42, kBmpPixelsPerMetre);
}

// Reads the first 54 bytes of name into h; false when it cannot be opened or is
// no regular file (a FIFO would keep the run waiting for a writer).
static bool read_header_bytes(const char* name, uint8_t* h, size_t& got) {
    const char* refusal = nullptr;
    FILE* file = open_regular_file(name, &refusal);
    if (!file) return false;
    got = std::fread(h, 1, kBmpHeader, file);
    std::fclose(file);
    return true;
}

// The header of base.bmp (normally the input itself) is copied with the low byte of
// the height set to the picture's. When there is no base.bmp (an input not named
// *.bmp) the input's own header is read instead, silently; only when neither can be
// read is base.bmp reported. A header that does not describe the rows gives way to a
// freshly formed one.
void read_preview_header() {
    uint8_t read[kBmpHeader];
    size_t got = 0;
    if (!read_header_bytes(nameHeader, read, got)) {
        const int error = errno;
        if (!read_header_bytes(arg, read, got)) {
            errno = error;
            std::perror(nameHeader);
        }
    }
    if (got == kBmpHeader && header_fits(read)) {
        std::copy(read, read + kBmpHeader, previewHeader);
        previewHeader[22] = static_cast<uint8_t>(height);
    } else {
        form_header();
    }
}

void first_pass_colour(int x, int y, int field, int rgb[3]) {
    const int* colour = vecteurfinalsaved[palettesaved[x][y].segment][y];
    for (int c = 0; c < 3; ++c) rgb[c] = std::min(colour[field + c], 255);
}

void diffused_colour(int x, int y, int field, int rgb[3]) {
    for (int c = 0; c < 3; ++c) rgb[c] = paletteFloyd[x - 1][y][field + c] & 0xFF;
}

// Rows run from the bottom line of the picture to the top, pixels blue, green, red.
void write_preview(const char* name, PreviewColour colour, int field) {
    OutputFile out = create_output(name);
    if (!out.file) return;
    write_output_bytes(out, previewHeader, kBmpHeader);
    uint8_t row[kColumns * 3];
    for (int y = height; y >= 1; --y) {
        for (int x = 1; x <= largeur; ++x) {
            int rgb[3];
            colour(x, y, field, rgb);
            for (int c = 0; c < 3; ++c) row[(x - 1) * 3 + c] = static_cast<uint8_t>(rgb[2 - c]);
        }
        write_output_bytes(out, row, static_cast<size_t>(largeur) * 3);
    }
    close_output(out);
}
