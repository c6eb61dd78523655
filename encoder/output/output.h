// Output files: names, Atari bitmap and palette files, previews.
//
// Reads the block record, the timing tables, the line-block globals, height,
// arg, mode, pixpal and ispreview, and paletteFloyd, which the post error
// diffusion (a prep stage) filled beside the line loop; writes the names and
// work buffers below and the files only. Standard output: verbose lines only; standard error: a
// perror report for a file that cannot be created, read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../tavrim.h"

constexpr int kPlanes = 4;                  // bitplanes of the ST low resolution
constexpr int kGroupPixels = 16;            // pixels held by one group of plane words
constexpr int kBufferSlack = 1024;          // spare bytes after each work buffer
constexpr int kEmptyBytes = 2048;           // the "empty" buffer
constexpr int kBmpHeader = 54;              // BMP file header + 40-byte information header
constexpr int kBmpInfoHeader = 40;
constexpr int kBmpPixelsPerMetre = 2835;    // 72 dpi
constexpr int kOverscanLayout = 3;          // timing layout of the 416-pixel mode
constexpr int kOverscanBlankWords = 104;    // one blank 416-pixel line before the first-pass bitmap
constexpr int kOverscanLeadWords = 40;      // zero words before the overscan palette section
constexpr int kOverscanRowOffset = 32;      // overscan block rows start at this palette word
constexpr int kOverscanExtraWords = 8;      // words written past the last full overscan row

// ---------------------------------------------------------------- names and buffers
// The output stage's process-wide variables, listed once like those of tavrim.h:
// A(element type, name, dimensions) for the arrays, B(name) for the heap work
// buffers, which allocate_output_buffers allocates (and gives back first).
#define TAVRIM_OUTPUT_ARRAYS(A)                                                       \
    A(char, nameTVR, [kNameBuffer])       /* base.TVR */                              \
    A(char, nameFTVR, [kNameBuffer])      /* Fbase.TVR */                             \
    A(char, nameF2, [kNameBuffer])        /* baseF2.tVR */                            \
    A(char, namePreview, [kNameBuffer])   /* base_preview.bmp */                      \
    A(char, namePreview2, [kNameBuffer])  /* base_preview2.bmp */                     \
    A(char, nameFPreview, [kNameBuffer])  /* Fbase_preview.bmp */                     \
    A(char, namePreviewF2, [kNameBuffer]) /* base_previewF2.bmp */                    \
    A(char, nameHeader, [kNameBuffer])    /* base.bmp, source of the preview header */ \
    A(uint8_t, previewHeader, [kBmpHeader])

#define TAVRIM_OUTPUT_BUFFERS(B)                                                      \
    B(palette)      /* palette words, high byte first */                              \
    B(bitmap)       /* first-pass bitmap */                                           \
    B(bitmapFloyd)  /* error-diffused bitmap */                                       \
    B(bitmapFloyd2) /* second error-diffused bitmap */                                \
    B(empty)        /* zero words for the blank areas of the overscan files */

#define TAVRIM_DECLARE_OUTPUT_ARRAY(type, name, dimensions) extern type name dimensions;
#define TAVRIM_DECLARE_OUTPUT_BUFFER(name) extern uint8_t* name;
TAVRIM_OUTPUT_ARRAYS(TAVRIM_DECLARE_OUTPUT_ARRAY)
TAVRIM_OUTPUT_BUFFERS(TAVRIM_DECLARE_OUTPUT_BUFFER)
#undef TAVRIM_DECLARE_OUTPUT_ARRAY
#undef TAVRIM_DECLARE_OUTPUT_BUFFER

// Forms an output name into out (kNameBuffer bytes): the output folder (outdir, or
// arg's own), prefix, arg's own name without its extension, suffix.
void output_name(char* out, const char* prefix, const char* suffix);
// Forms every output name (base.PRG included) from arg and outdir, and the header
// source name beside the input.
void build_output_names();
// Refuses a run that would write over its own input (under its own name, another
// case or a link): reports it and returns the exit code 1; 0 otherwise.
int refuse_input_as_output(const char* program);
// Allocates the output work buffers (first phase of convert).
void allocate_output_buffers();

// The 416-pixel mode, whose files have their own layout.
bool overscan_layout();
// Palette words kept per line (colors - skip).
int palette_words();
// Packs the registers of one picture line (registers[0 .. largeur-1]) into plane words.
void pack_bitmap_line(uint8_t* line, const int* registers);
// Fills lines first .. last of one of the three bitmaps from the register chosen
// for every pixel.
void build_bitmap(uint8_t* target, int (*register_of)(int x, int y), int first, int last);
// Lines first .. last of every bitmap of the run: the first-pass one from the
// block record, the error-diffused ones from the diffusion's choice. The line
// loop builds them beside the blocks, as the lines are done.
void build_bitmaps(int first, int last);
// Register of pixel (column 1..largeur, line) in the first-pass and error-diffused bitmaps.
int first_pass_register(int x, int y);
int diffused_register(int x, int y);
// Fills "palette" with the first palette section (one row per block).
void fill_first_palette();
// Fills "palette" with the second palette section (one row per line).
void fill_second_palette();
// Bytes of one bitmap.
size_t bitmap_bytes();
// Words of "palette" written as the first palette section of both ".TVR" files.
size_t first_palette_file_words();
// Bytes of the second palette section (one row per line).
size_t second_palette_bytes();

// An output file being written, under a temporary name until it is complete. A
// file that could not be created, or whose writing failed, is reported once with
// perror and its name and gets no further writes; its temporary file is removed
// when it is closed and the file of its name, if any, stays as it was.
constexpr int kTemporaryName = kNameBuffer + 16;  // the output's folder + "tavrimN.tmp"
struct OutputFile {
    FILE* file;
    const char* name;
    char temp[kTemporaryName];  // empty when the file is written directly
};
// Set when any output of the run could not be created or fully written.
extern bool outputFailed;
// The files of the run put in place whole, in that order.
extern std::vector<std::string> writtenOutputs;
// Creates the file, or reports with perror and its name.
OutputFile create_output(const char* name);
void write_output_bytes(OutputFile& out, const void* bytes, size_t count);
// Closes the file and puts it in place under its name, reporting any failure.
void close_output(OutputFile& out);
// Opens a new temporary file in the folder of name and stores its name in temp;
// when name is a device or another non-file, opens name itself and leaves temp
// empty. Returns null with errno set when it cannot.
FILE* open_replacement(const char* name, char* temp);
// Renames the complete temporary file onto name, replacing what is there; false
// with errno set when it cannot.
bool replace_file(const char* temp, const char* name);
// Removes a temporary file that will not be put in place.
void remove_temporary(const char* temp);

// Reads the preview header from nameHeader, or forms a fresh one.
void read_preview_header();
// Colour (red, green, blue) of pixel (column 1..largeur, line) in a preview, from
// the channel `field` on.
using PreviewColour = void (*)(int x, int y, int field, int rgb[3]);
void first_pass_colour(int x, int y, int field, int rgb[3]);
void diffused_colour(int x, int y, int field, int rgb[3]);
// Creates a preview and writes its header and rows, bottom line first.
void write_preview(const char* name, PreviewColour colour, int field);

// Writes every output file of the run, once the error diffusion is done. Returns
// the exit code: 1 when any output could not be created or fully written.
int write_output();
// The runs with a second palette section (and a second error-diffused bitmap).
bool two_palettes();

// ---------------------------------------------------------------- viewer program
// The 68000 viewer (output/viewer/viewer.s) as assembled, its text segment only.
extern const unsigned char kViewerCode[];
extern const size_t kViewerCodeBytes;
// Where the viewer's text holds its parameters (big-endian words, then a longword).
constexpr int kViewerLayoutAt = 4;      // timing layout, 0 or 2
constexpr int kViewerFirstBlockAt = 6;  // lines of the first palette row
constexpr int kViewerBlockLinesAt = 8;  // lines of every further row
constexpr int kViewerShiftAt = 10;      // shiftpixels, layout 2 only
constexpr int kViewerBssAt = 12;        // BSS bytes the viewer needs for 200 lines (read)
constexpr int kViewerPalettesAt = 16;   // palette sets shown in turn, 1 or 2
constexpr int kViewerFirstRowsAt = 18;  // rows of the first set
constexpr int kViewerLinesAt = 20;      // picture lines; each below 200 takes a line of BSS
constexpr int kViewerLines = 200;       // lines the viewer shows
constexpr int kViewerStep = 4;          // pixels between the moments a register can change
constexpr int kProgramHeader = 28;      // GEMDOS program header
extern char namePRG[kNameBuffer];       // base.PRG

// Refuses --prg for a run whose picture the viewer cannot show (reads prg, mode,
// pixpal, shiftpixels, height): the message with file_error, exit code 1; else 0.
int check_viewer_request(const char* program);
// Writes base.PRG from "bitmap" (prg 1) or "bitmapFloyd" (prg 2) and the palette
// sections, which it fills into "palette" again.
void write_viewer_program();
