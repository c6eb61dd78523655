// Preview pictures: 24-bit BMPs that show on a PC what the Atari will display.
#include <algorithm>
#include <cerrno>

#include "../byte_order.h"
#include "output.h"

static uint32_t pixel_bytes(const Targets& tgt, const Timing& tim) { return static_cast<uint32_t>(tim.largeur) * 3 * tgt.height; }

// The copied header must describe exactly the rows that follow it: an uncompressed
// bottom-up 24-bit picture of the run's size, pixels right after the 54 bytes.
static bool header_fits(const Targets& tgt, const Timing& tim, const uint8_t* h) {
    return h[0] == 'B' && h[1] == 'M' && le32(h + 10) == kBmpHeader && le32(h + 14) == kBmpInfoHeader &&
           static_cast<int32_t>(le32(h + 18)) == tim.largeur && static_cast<int32_t>(le32(h + 22)) == tgt.height &&
           (h[28] | (h[29] << 8)) == 24 && le32(h + 30) == 0;
}

static void form_header(const Targets& tgt, const Timing& tim, Outputs& outs) {
    std::fill(outs.previewHeader, outs.previewHeader + kBmpHeader, 0);
    outs.previewHeader[0] = 'B';
    outs.previewHeader[1] = 'M';
    put_le32(outs.previewHeader + 2, kBmpHeader + pixel_bytes(tgt, tim));
    put_le32(outs.previewHeader + 10, kBmpHeader);
    put_le32(outs.previewHeader + 14, kBmpInfoHeader);
    put_le32(outs.previewHeader + 18, tim.largeur);
    put_le32(outs.previewHeader + 22, tgt.height);
    outs.previewHeader[26] = 1;   // planes
    outs.previewHeader[28] = 24;  // bits per pixel
    put_le32(outs.previewHeader + 34, pixel_bytes(tgt, tim));
    put_le32(outs.previewHeader + 38, kBmpPixelsPerMetre);
    put_le32(outs.previewHeader + 42, kBmpPixelsPerMetre);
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
void read_preview_header(const Settings& cfg, const Targets& tgt, const Timing& tim, Outputs& outs, Errors& err) {
    uint8_t read[kBmpHeader];
    size_t got = 0;
    if (!read_header_bytes(outs.nameHeader, read, got)) {
        const int error = errno;
        if (!read_header_bytes(cfg.arg, read, got)) err.system(outs.nameHeader, error);
    }
    if (got == kBmpHeader && header_fits(tgt, tim, read)) {
        std::copy(read, read + kBmpHeader, outs.previewHeader);
        outs.previewHeader[22] = static_cast<uint8_t>(tgt.height);
    } else {
        form_header(tgt, tim, outs);
    }
}

void first_pass_colour(const Record& rec, int x, int y, int field, int rgb[3]) {
    const int* colour = rec.vecteurfinalsaved[rec.palettesaved[y][x].segment][y];
    for (int c = 0; c < 3; ++c) rgb[c] = std::min(colour[field + c], 255);
}

void diffused_colour(const Diffusion& dif, int x, int y, int field, int rgb[3]) {
    for (int c = 0; c < 3; ++c) rgb[c] = dif.paletteFloyd[y][x - 1][field + c] & 0xFF;
}

// Rows run from the bottom line of the picture to the top, pixels blue, green, red.
void write_preview(const Targets& tgt, const Timing& tim, Outputs& outs, Errors& err, const char* name,
                   const PreviewColour& colour, int field) {
    OutputFile out = create_output(outs, err, name);
    if (!out.file) return;
    write_output_bytes(outs, out, outs.previewHeader, kBmpHeader);
    uint8_t row[kColumns * 3];
    for (int y = tgt.height; y >= 1; --y) {
        for (int x = 1; x <= tim.largeur; ++x) {
            int rgb[3];
            colour(x, y, field, rgb);
            for (int c = 0; c < 3; ++c) row[(x - 1) * 3 + c] = static_cast<uint8_t>(rgb[2 - c]);
        }
        write_output_bytes(outs, out, row, static_cast<size_t>(tim.largeur) * 3);
    }
    close_output(outs, out);
}
