// Output files: names, Atari bitmap and palette files, previews.
//
// Reads the block record, the timing tables, the Blocks, height, arg, mode,
// pixpal and ispreview, and paletteFloyd, which the post error diffusion (finish/)
// filled beside the line loop; writes the names and work buffers below (Outputs)
// and the files only. Standard output: verbose lines only; the
// run's error lines: a perror-style line for a file that cannot be created, read or
// written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../process.h"
#include "../run.h"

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
// The output stage's names and heap work buffers, which allocate_output_buffers
// allocates (and gives back first); one per run.
struct Outputs {
    char nameTVR[kNameBuffer];        // base.TVR
    char nameFTVR[kNameBuffer];       // Fbase.TVR
    char nameF2[kNameBuffer];         // baseF2.tVR
    char namePreview[kNameBuffer];    // base_preview.bmp
    char namePreview2[kNameBuffer];   // base_preview2.bmp
    char nameFPreview[kNameBuffer];   // Fbase_preview.bmp
    char namePreviewF2[kNameBuffer];  // base_previewF2.bmp
    char nameHeader[kNameBuffer];     // base.bmp, source of the preview header
    char namePRG[kNameBuffer];        // base.PRG
    uint8_t previewHeader[kBmpHeader];
    uint8_t* palette = nullptr;       // palette words, high byte first
    uint8_t* bitmap = nullptr;        // first-pass bitmap
    uint8_t* bitmapFloyd = nullptr;   // error-diffused bitmap
    uint8_t* bitmapFloyd2 = nullptr;  // second error-diffused bitmap
    uint8_t* empty = nullptr;         // zero words for the blank areas of the overscan files
    bool outputFailed = false;        // set when any output could not be created or fully written
    std::vector<std::string> writtenOutputs;  // the files put in place whole, in that order

    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs();
};

// What an output name adds to the input's own name: before it and after it.
struct NameForm {
    const char* prefix;
    const char* suffix;
};
constexpr NameForm kTvrName{"", ".TVR"}, kFtvrName{"F", ".TVR"}, kF2Name{"", "F2.tVR"},
    kPreviewName{"", "_preview.bmp"}, kPreview2Name{"", "_preview2.bmp"}, kFPreviewName{"F", "_preview.bmp"},
    kPreviewF2Name{"", "_previewF2.bmp"}, kPrgName{"", ".PRG"};
constexpr NameForm kOutputNames[] = {kTvrName,      kFtvrName,     kF2Name,        kPreviewName,
                                     kPreview2Name, kFPreviewName, kPreviewF2Name, kPrgName};
// A bound on what an output name adds to the input's own name: the longest prefix
// and the longest suffix together.
constexpr size_t kLongestAddition = [] {
    size_t prefix = 0, suffix = 0;
    for (const NameForm& f : kOutputNames) {
        prefix = std::max(prefix, std::char_traits<char>::length(f.prefix));
        suffix = std::max(suffix, std::char_traits<char>::length(f.suffix));
    }
    return prefix + suffix;
}();
// Forms an output name into out (kNameBuffer bytes): the output folder (outdir, or
// arg's own), prefix, arg's own name without its extension, suffix.
void output_name(const Settings& cfg, char* out, const NameForm& form);
// Forms every output name (base.PRG included) from arg and outdir, and the header
// source name beside the input.
void build_output_names(const Settings& cfg, Outputs& outs);
// The names of the files the run writes, of those build_output_names formed.
std::vector<const char*> output_files(const Settings& cfg, const Outputs& outs);
// Forms the output names (build_output_names) and gives the reason the run would
// write over its own input (under its own name, another case or a link), or an
// empty text when it would not.
std::string input_as_output_refusal(const Settings& cfg, Outputs& outs);
// Allocates the output work buffers (first phase of convert).
void allocate_output_buffers(const Settings& cfg, const Targets& tgt, const Timing& tim, Outputs& outs);

// The 416-pixel mode, whose files have their own layout.
bool overscan_layout(const Settings& cfg);
// Palette words kept per line (colors - skip).
int palette_words(const Settings& cfg);
// Packs the registers of one picture line (registers[0 .. largeur-1]) into plane words.
void pack_bitmap_line(const Timing& tim, uint8_t* line, const int* registers);
// Fills lines first .. last of one of the three bitmaps from the register chosen
// for every pixel.
void build_bitmap(const Timing& tim, uint8_t* target, const std::function<int(int x, int y)>& register_of, int first,
                  int last);
// Lines first .. last of every bitmap of the run: the first-pass one from the
// block record, the error-diffused ones from the diffusion's choice. The line
// loop builds them beside the blocks, as the lines are done.
void build_bitmaps(const Settings& cfg, const Timing& tim, const Record& rec, const Diffusion& dif, Outputs& outs,
                   int first, int last);
// Register of pixel (column 1..largeur, line) in the first-pass and error-diffused bitmaps.
int first_pass_register(const Timing& tim, const Record& rec, int x, int y);
int diffused_register(const Diffusion& dif, int x, int y);
// Fills "palette" with the first palette section (one row per block).
void fill_first_palette(const Settings& cfg, const Targets& tgt, const Timing& tim, const Blocks& blk, const Record& rec, Outputs& outs);
// Fills "palette" with the second palette section (one row per line).
void fill_second_palette(const Settings& cfg, const Targets& tgt, const Timing& tim, const Record& rec, Outputs& outs);
// Bytes of one bitmap.
size_t bitmap_bytes(const Targets& tgt, const Timing& tim);
// Words of "palette" written as the first palette section of both ".TVR" files.
size_t first_palette_file_words(const Settings& cfg, const Blocks& blk);
// Bytes of the second palette section (one row per line).
size_t second_palette_bytes(const Settings& cfg, const Targets& tgt);

// An output file being written, under a temporary name until it is complete. A
// file that could not be created, or whose writing failed, is reported once with
// its name and the system's reason in the error lines (as perror words it) and
// gets no further writes; its temporary file is removed when it is closed and the
// file of its name, if any, stays as it was. It owns its open file and temporary
// name: one left without close_output (an exception on the way) closes the file
// and removes its temporary file as it goes, so no writer leaves one behind.
struct OutputFile {
    FILE* file = nullptr;
    const char* name;
    char temp[kTemporaryName] = "";  // empty when the file is written directly or no longer there
    Errors* errors;                  // where its failure is reported

    // A file of that name not opened (yet).
    OutputFile(const char* name, Errors& err) : name(name), errors(&err) {}
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();
};
// Creates the file, or reports why it cannot in err.
OutputFile create_output(Outputs& outs, Errors& err, const char* name);
void write_output_bytes(Outputs& outs, OutputFile& out, const void* bytes, size_t count);
// Closes the file and puts it in place under its name, reporting any failure.
void close_output(Outputs& outs, OutputFile& out);
// Opens a new temporary file in the folder of name and stores its name in temp;
// when name is a device or another non-file, opens name itself and leaves temp
// empty. Returns null with errno set when it cannot.
FILE* open_replacement(const char* name, char* temp);
// Renames the complete temporary file onto name, replacing what is there; false
// with errno set when it cannot.
bool replace_file(const char* temp, const char* name);
// Removes a temporary file that will not be put in place.
void remove_temporary(const char* temp);

// Reads the preview header from nameHeader, or forms a fresh one (with a line in
// err when neither nameHeader nor the input can be read).
void read_preview_header(const Settings& cfg, const Targets& tgt, const Timing& tim, Outputs& outs, Errors& err);
// Colour (red, green, blue) of pixel (column 1..largeur, line) in a preview, from
// the channel `field` on.
using PreviewColour = std::function<void(int x, int y, int field, int rgb[3])>;
void first_pass_colour(const Record& rec, int x, int y, int field, int rgb[3]);
void diffused_colour(const Diffusion& dif, int x, int y, int field, int rgb[3]);
// Creates a preview and writes its header and rows, bottom line first.
void write_preview(const Targets& tgt, const Timing& tim, Outputs& outs, Errors& err, const char* name,
                   const PreviewColour& colour, int field);

// Writes every output file of the run, once the error diffusion is done. Returns
// the exit code: 1 when any output could not be created or fully written, each
// such file with a line in err.
int write_output(const Settings& cfg, Targets& tgt, const Timing& tim, const Blocks& blk, const Record& rec, Diffusion& dif,
                 const Report& rep, Outputs& outs, Lines& ln, Errors& err);
// The runs with a second palette section (and a second error-diffused bitmap).
inline bool two_palettes(const Settings& cfg) { return cfg.pixpal == 2 || cfg.pixpal == 3; }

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

// With --prg, the reason the viewer cannot show the run's picture (it reads mode,
// pixpal, shiftpixels, height); null when it can or without --prg.
const char* viewer_refusal(const Settings& cfg, const Targets& tgt);
// Writes base.PRG from "bitmap" (prg 1) or "bitmapFloyd" (prg 2) and the palette
// sections, which it fills into "palette" again.
void write_viewer_program(const Settings& cfg, const Targets& tgt, const Timing& tim, const Blocks& blk, const Record& rec,
                          Outputs& outs, Errors& err);
