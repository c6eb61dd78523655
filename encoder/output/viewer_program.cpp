// The viewer program base.PRG: a GEMDOS program whose text is the 68000 viewer with
// this picture's parameters and whose data segment holds the bytes of base.TVR (or
// Fbase.TVR), so that the picture can be seen on the machine it is made for.
#include <vector>

#include "../byte_order.h"
#include "output.h"

namespace {

constexpr int kProgramMagic = 0x601A;

}  // namespace

const char* viewer_refusal(const Settings& cfg, const Targets& tgt) {
    if (!cfg.prg) return nullptr;
    if ((cfg.mode->id != 0 && cfg.mode->id != 2) || cfg.mode->colors == 0) return "--prg: the viewer shows modes 0 and 2 only";
    if (cfg.pixpal == 2 && cfg.prg == 2)
        return "--prg: with --pixpal=2 the second error-diffused bitmap is in another file; use --prg=1";
    if (cfg.mode->id == 2 && cfg.shiftpixels % kViewerStep != 0)
        return "--prg: the palette registers change every 4 pixels only (--shiftpixels=1, 5 or 9)";
    if (tgt.height > kViewerLines) return "--prg: the viewer shows pictures of at most 200 lines";
    return nullptr;
}

// The palette row of line y is that of its block: the first row covers lines 1 up to
// the first reference line's last line, every further row hauteursegment lines. A
// second palette set, shown every other frame, has one row per line.
void write_viewer_program(const Settings& cfg, const Targets& tgt, const Timing& tim, const Blocks& blk, const Record& rec,
                          Outputs& outs, Errors& err) {
    std::vector<uint8_t> text(kViewerCode, kViewerCode + kViewerCodeBytes);
    text.resize((text.size() + 1) & ~size_t{1});  // sections start on even addresses
    put_be16(&text[kViewerLayoutAt], cfg.mode->id);
    put_be16(&text[kViewerFirstBlockAt], blk.hauteurdebut + blk.hhh_maxus);
    put_be16(&text[kViewerBlockLinesAt], blk.hauteursegment);
    put_be16(&text[kViewerShiftAt], cfg.mode->id == 2 ? cfg.shiftpixels : 0);
    put_be16(&text[kViewerPalettesAt], two_palettes(cfg) ? 2 : 1);
    put_be16(&text[kViewerFirstRowsAt], blk.count());
    put_be16(&text[kViewerLinesAt], tgt.height);

    const uint8_t* pixels = cfg.prg == 2 ? outs.bitmapFloyd : outs.bitmap;
    const size_t first_bytes = first_palette_file_words(cfg, blk) * 2;
    const size_t second_bytes = two_palettes(cfg) ? second_palette_bytes(cfg, tgt) : 0;
    uint8_t header[kProgramHeader] = {};
    put_be16(header, kProgramMagic);
    put_be32(header + 2, static_cast<uint32_t>(text.size()));
    put_be32(header + 6, static_cast<uint32_t>(bitmap_bytes(tgt, tim) + first_bytes + second_bytes));
    // The lines below a shorter picture are cleared in the BSS.
    put_be32(header + 10, be32(kViewerCode + kViewerBssAt) + (kViewerLines - tgt.height) * (tim.largeur / 2));
    const uint8_t no_relocation[4] = {};

    OutputFile out = create_output(outs, err, outs.namePRG);
    write_output_bytes(outs, out, header, sizeof header);
    write_output_bytes(outs, out, text.data(), text.size());
    write_output_bytes(outs, out, pixels, bitmap_bytes(tgt, tim));
    fill_first_palette(cfg, tgt, tim, blk, rec, outs);
    write_output_bytes(outs, out, outs.palette, first_bytes);
    if (two_palettes(cfg)) {
        fill_second_palette(cfg, tgt, tim, rec, outs);
        write_output_bytes(outs, out, outs.palette, second_bytes);
    }
    write_output_bytes(outs, out, no_relocation, sizeof no_relocation);
    close_output(outs, out);
}
