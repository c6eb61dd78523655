// The output stage of convert: previews, Atari bitmap files and the palette
// sections, in this order; the post error diffusion and the bitmaps are done by
// then.
#include "output.h"

bool two_palettes() { return pixpal == 2 || pixpal == 3; }

static void print_time(const char* format) {
    if (verbose) std::printf(format, seconds_since_start());
}

static void say(const char* line) {
    if (verbose) std::puts(line);
}

static void write_first_pass_previews() {
    if (!ispreview) return;
    write_preview(namePreview, first_pass_colour, 1);
    if (two_palettes()) write_preview(namePreview2, first_pass_colour, 4);
}

static void write_diffused_previews() {
    if (!ispreview) return;
    write_preview(nameFPreview, diffused_colour, 0);
    if (two_palettes()) write_preview(namePreviewF2, diffused_colour, 4);
}

static void write_first_palette(OutputFile& out) {
    if (overscan_layout()) write_output_bytes(out, empty, kOverscanLeadWords * 2);
    write_output_bytes(out, palette, first_palette_file_words() * 2);
}

static void write_second_palette(OutputFile& tvr, OutputFile& ftvr) {
    say("Pa2 ");
    fill_second_palette();
    size_t bytes = second_palette_bytes();
    write_output_bytes(tvr, palette, bytes);
    write_output_bytes(ftvr, palette, bytes);
    if (verbose) std::printf("Write pa2 %d %d \n", mode->colors * 2, height);
}

int write_output() {
    outputFailed = false;
    writtenOutputs.clear();
    build_output_names();
    read_preview_header();
    say("Pal ");
    fill_first_palette();
    write_first_pass_previews();

    say("Write bitmap ");
    OutputFile tvr = create_output(nameTVR);
    if (overscan_layout()) write_output_bytes(tvr, empty, kOverscanBlankWords * 2);
    write_output_bytes(tvr, bitmap, bitmap_bytes());

    say("Write pal ");
    say("Floyd ");
    OutputFile ftvr = create_output(nameFTVR);
    OutputFile f2 = two_palettes() ? create_output(nameF2) : OutputFile{nullptr, nameF2, ""};
    write_diffused_previews();
    write_output_bytes(ftvr, bitmapFloyd, bitmap_bytes());
    write_output_bytes(f2, bitmapFloyd2, bitmap_bytes());
    close_output(f2);
    print_time("floyd %2.3f seconds\n");

    write_first_palette(tvr);
    write_first_palette(ftvr);
    if (verbose) std::printf("Write pal %d %d \n", mode->colors * 2, height);
    if (two_palettes()) write_second_palette(tvr, ftvr);
    close_output(tvr);
    close_output(ftvr);
    if (prg) write_viewer_program();
    print_time("files %2.3f seconds\n");
    return outputFailed ? 1 : 0;
}
