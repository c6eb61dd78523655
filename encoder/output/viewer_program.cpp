// The viewer program base.PRG: a GEMDOS program whose text is the 68000 viewer with
// this picture's parameters and whose data segment holds the bytes of base.TVR (or
// Fbase.TVR), so that the picture can be seen on the machine it is made for.
#include <vector>

#include "../frontend/frontend.h"
#include "output.h"

char namePRG[kNameBuffer];

namespace {

constexpr int kProgramMagic = 0x601A;

void put_be16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void put_be32(uint8_t* at, uint32_t value) {
    put_be16(at, value >> 16);
    put_be16(at + 2, value);
}

uint32_t be32(const uint8_t* at) {
    return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | at[3];
}

// The reason the viewer cannot show this run's picture, or null.
const char* viewer_refusal() {
    if ((mode->id != 0 && mode->id != 2) || mode->colors == 0) return "--prg: the viewer shows modes 0 and 2 only";
    if (pixpal == 2 && prg == 2)
        return "--prg: with --pixpal=2 the second error-diffused bitmap is in another file; use --prg=1";
    if (mode->id == 2 && shiftpixels % kViewerStep != 0)
        return "--prg: the palette registers change every 4 pixels only (--shiftpixels=1, 5 or 9)";
    if (height > kViewerLines) return "--prg: the viewer shows pictures of at most 200 lines";
    return nullptr;
}

}  // namespace

int check_viewer_request(const char* program) {
    if (!prg) return 0;
    const char* refusal = viewer_refusal();
    return refusal ? file_error(program, arg, refusal) : 0;
}

// The palette row of line y is that of its block: the first row covers lines 1 up to
// the first reference line's last line, every further row hauteursegment lines. A
// second palette set, shown every other frame, has one row per line.
void write_viewer_program() {
    std::vector<uint8_t> text(kViewerCode, kViewerCode + kViewerCodeBytes);
    text.resize((text.size() + 1) & ~size_t{1});  // sections start on even addresses
    put_be16(&text[kViewerLayoutAt], mode->id);
    put_be16(&text[kViewerFirstBlockAt], hauteurdebut + hhh_maxus);
    put_be16(&text[kViewerBlockLinesAt], hauteursegment);
    put_be16(&text[kViewerShiftAt], mode->id == 2 ? shiftpixels : 0);
    put_be16(&text[kViewerPalettesAt], two_palettes() ? 2 : 1);
    put_be16(&text[kViewerFirstRowsAt], block_count());
    put_be16(&text[kViewerLinesAt], height);

    const uint8_t* pixels = prg == 2 ? bitmapFloyd : bitmap;
    const size_t first_bytes = first_palette_file_words() * 2;
    const size_t second_bytes = two_palettes() ? second_palette_bytes() : 0;
    uint8_t header[kProgramHeader] = {};
    put_be16(header, kProgramMagic);
    put_be32(header + 2, static_cast<uint32_t>(text.size()));
    put_be32(header + 6, static_cast<uint32_t>(bitmap_bytes() + first_bytes + second_bytes));
    // The lines below a shorter picture are cleared in the BSS.
    put_be32(header + 10, be32(kViewerCode + kViewerBssAt) + (kViewerLines - height) * (largeur / 2));
    const uint8_t no_relocation[4] = {};

    OutputFile out = create_output(namePRG);
    write_output_bytes(out, header, sizeof header);
    write_output_bytes(out, text.data(), text.size());
    write_output_bytes(out, pixels, bitmap_bytes());
    fill_first_palette();
    write_output_bytes(out, palette, first_bytes);
    if (two_palettes()) {
        fill_second_palette();
        write_output_bytes(out, palette, second_bytes);
    }
    write_output_bytes(out, no_relocation, sizeof no_relocation);
    close_output(out);
}
