// The output stage of convert: previews, Atari bitmap files and the palette
// sections, in this order; the post error diffusion and the bitmaps are done by
// then.
#include "output.h"

// The time counts from rep.start, not from the previous message, so the "files" figure includes
// the "floyd" one.
static void print_time(const Settings& cfg, const Report& rep, Lines& ln, const char* format) {
    if (cfg.verbose) ln.printf(format, seconds_since(rep.start));
}

static void say(const Settings& cfg, Lines& ln, const char* line) {
    if (cfg.verbose) ln.puts(line);
}

// The field argument is the index of red in a colour record, with green and blue after it: 1 reads
// entries 1 to 3 for the first palette, 4 reads entries 4 to 6 for the second.
static void write_first_pass_previews(const Settings& cfg, const Targets& tgt, const Timing& tim, const Record& rec, Outputs& outs,
                                      Errors& err) {
    if (!cfg.ispreview) return;
    const PreviewColour colour = [&](int x, int y, int field, int rgb[3]) { first_pass_colour(rec, x, y, field, rgb); };
    write_preview(tgt, tim, outs, err, outs.namePreview, colour, 1);
    if (two_palettes(cfg)) write_preview(tgt, tim, outs, err, outs.namePreview2, colour, 4);
}

static void write_diffused_previews(const Settings& cfg, const Targets& tgt, const Timing& tim, const Diffusion& dif, Outputs& outs,
                                    Errors& err) {
    if (!cfg.ispreview) return;
    const PreviewColour colour = [&](int x, int y, int field, int rgb[3]) { diffused_colour(dif, x, y, field, rgb); };
    // Diffused colours keep the first palette's red at index 0, not 1 as in the first-pass record;
    // the second palette starts at 4 in both.
    write_preview(tgt, tim, outs, err, outs.nameFPreview, colour, 0);
    if (two_palettes(cfg)) write_preview(tgt, tim, outs, err, outs.namePreviewF2, colour, 4);
}

static void write_first_palette(const Settings& cfg, const Blocks& blk, Outputs& outs, OutputFile& out) {
    if (overscan_layout(cfg)) write_output_bytes(outs, out, outs.empty, kOverscanLeadWords * 2);
    write_output_bytes(outs, out, outs.palette, first_palette_file_words(cfg, blk) * 2);
}

// Refills outs.palette, the buffer that held the first palette, so both files must already have
// received that one. The same bytes go to both.
static void write_second_palette(const Settings& cfg, const Targets& tgt, const Timing& tim, const Record& rec, Outputs& outs, Lines& ln, OutputFile& tvr, OutputFile& ftvr) {
    say(cfg, ln, "Pa2 ");
    fill_second_palette(cfg, tgt, tim, rec, outs);
    size_t bytes = second_palette_bytes(cfg, tgt);
    write_output_bytes(outs, tvr, outs.palette, bytes);
    write_output_bytes(outs, ftvr, outs.palette, bytes);
    if (cfg.verbose) ln.printf("Write pa2 %d %d \n", cfg.mode->colors * 2, tgt.height);
}

int write_output(const Settings& cfg, Targets& tgt, const Timing& tim, const Blocks& blk, const Record& rec, Diffusion& dif,
                 const Report& rep, Outputs& outs, Lines& ln, Errors& err) {
    // Outputs can serve several runs in one process, so the results of an earlier run are cleared
    // first.
    outs.outputFailed = false;
    outs.writtenOutputs.clear();
    build_output_names(cfg, outs);
    read_preview_header(cfg, tgt, tim, outs, err);
    say(cfg, ln, "Pal ");
    // These bytes stay in outs.palette until both bitmap files take them, after their pixels.
    fill_first_palette(cfg, tgt, tim, blk, rec, outs);
    write_first_pass_previews(cfg, tgt, tim, rec, outs, err);

    say(cfg, ln, "Write bitmap ");
    OutputFile tvr = create_output(outs, err, outs.nameTVR);
    if (overscan_layout(cfg)) write_output_bytes(outs, tvr, outs.empty, kOverscanBlankWords * 2);
    write_output_bytes(outs, tvr, outs.bitmap, bitmap_bytes(tgt, tim));

    say(cfg, ln, "Write pal ");
    say(cfg, ln, "Floyd ");
    OutputFile ftvr = create_output(outs, err, outs.nameFTVR);
    // Without a second palette f2 has no open file, and the write and close calls below then do
    // nothing.
    OutputFile f2 = two_palettes(cfg) ? create_output(outs, err, outs.nameF2) : OutputFile(outs.nameF2, err);
    write_diffused_previews(cfg, tgt, tim, dif, outs, err);
    write_output_bytes(outs, ftvr, outs.bitmapFloyd, bitmap_bytes(tgt, tim));
    write_output_bytes(outs, f2, outs.bitmapFloyd2, bitmap_bytes(tgt, tim));
    // This file holds a bitmap alone and is complete here; the other two stay open for their
    // palettes.
    close_output(outs, f2);
    print_time(cfg, rep, ln, "floyd %2.3f seconds\n");

    write_first_palette(cfg, blk, outs, tvr);
    write_first_palette(cfg, blk, outs, ftvr);
    if (cfg.verbose) ln.printf("Write pal %d %d \n", cfg.mode->colors * 2, tgt.height);
    if (two_palettes(cfg)) write_second_palette(cfg, tgt, tim, rec, outs, ln, tvr, ftvr);
    // Closing renames the temporary file onto the output's name; a file left unclosed would be
    // discarded by its destructor.
    close_output(outs, tvr);
    close_output(outs, ftvr);
    // Comes after the palette writes because it fills outs.palette anew with its own copies.
    if (cfg.prg) write_viewer_program(cfg, tgt, tim, blk, rec, outs, err);
    print_time(cfg, rep, ln, "files %2.3f seconds\n");
    // One failed file gives 1 even when the others were written; an unreadable preview header is
    // reported but does not count.
    return outs.outputFailed ? 1 : 0;
}
