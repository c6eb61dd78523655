// Encoder front end: command line, picture input, display modes, line blocks and
// the run driver.
//
// read_options writes the Settings and the Tuning (threads included);
// read_pictures writes the Targets' height and bis_method and the two pixel
// buffers; build_timing_tables reads mode and shiftpixels and writes the Timing
// (largeur, debutlimit, limit, paletteactive*, paletteFinale); setup_line_blocks
// reads ligneX3 and height and writes the Blocks. Whoever starts a run writes its
// report's start. The line loop gives each worker an OptimiserState of its own,
// sets its hhhh and hhh3 and reseeds its generator per block; each worker adds its
// timers to the report's, and after the loop the run driver writes the figures of
// the blocks: the secouru_nb* counters and bestdistancemoyenneall. The report
// reads them, finish / duration and the last block's nbiteration_moindrescarres.
//
// Standard output: the help text of --help and the line of --version (nothing
// else then), the block line (always), the run report (always), and with
// --verbose the options line, the companion name and "fin calc" per block (with
// the block's own lines). The run's error lines (Errors, which the program prints
// on the standard error as they come): the help text, file errors, perror-style
// reports, a line naming an ignored argument. On a terminal's standard error the
// program also shows the progress line and the run summary. With --batch each
// picture's standard-output lines come after a line naming it, and a failed
// picture gets an error line of its own; a terminal shows no progress line then.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../optimiser_state.h"
#include "../output/output.h"

// Reads the options into the run parameters and derives the annealing constants.
// Returns 0 to go on, kOptionsAnswered when --help or --version has given its
// answer (the program ends with exit code 0), or the exit code to end with after
// the lines in err (the help text, or one line naming what is refused). A second
// argument after the file name adds a line to err and is not used.
constexpr int kOptionsAnswered = -1;
int read_options(Settings& cfg, Tuning& tune, Lines& ln, Errors& err, int argc, char** argv);

// Reads the input picture and the second picture into two heap buffers and sets
// height and bis_method. Returns 0, or the exit code after the lines in err.
int read_pictures(const Settings& cfg, Targets& tgt, Lines& ln, Errors& err, unsigned char** bmp, unsigned char** bmp2);

// --fit: how a picture of another format or size becomes the mode's picture.
enum class Fit { none, crop, pad, stretch };
// Whether this build can fit pictures: only with the image library (libvips).
bool fit_available();
// The lines of the mode's picture that --fit makes, mode->width pixels wide: 200, or
// 229 in the overscan mode.
int fit_lines(const Settings& cfg);
// Reads the picture whose whole file is `file` with the image library: turned by its
// EXIF orientation, an embedded colour profile converted to sRGB, alpha composited
// over black, grey as RGB. Fits it to width x lines in linear light with a Lanczos 3
// kernel: crop scales it to cover and keeps the centre, pad fits it inside and
// centres it on black, stretch scales it to the size. Writes width x lines 24-bit
// pixels into rows, bottom line first, bytes blue, green, red. Returns an empty
// string, or one line saying why the picture cannot be read (rows are then left in
// an unspecified state). The rows depend only on the bytes, the fit and the size.
std::string fit_picture(const std::vector<unsigned char>& file, Fit fit, int width, int lines,
                        unsigned char* rows);
// With --outdir: makes the folder when it is missing (one level) and checks that a
// file can be written in it. Returns 0, or the exit code 1 after one line in err
// naming it.
int prepare_output_folder(const Settings& cfg, Errors& err);

// Builds the palette timing tables of the selected mode and shift.
void build_timing_tables(const Settings& cfg, Timing& tim);

// Sets the line blocks and prints the block line. Returns 0, or the exit code
// after a line in err when a block would touch a line index beyond the working
// arrays.
int setup_line_blocks(const Settings& cfg, const Targets& tgt, Blocks& blk, Lines& ln, Errors& err);

// The pictures of a run as read_pictures reads them, given back when it goes.
struct PictureBuffers {
    unsigned char* bmp = nullptr;
    unsigned char* bmp2 = nullptr;
    PictureBuffers() = default;
    PictureBuffers(const PictureBuffers&) = delete;
    PictureBuffers& operator=(const PictureBuffers&) = delete;
    ~PictureBuffers() {
        std::free(bmp);
        std::free(bmp2);
    }
};
// The steps of a run before its work, on its settings: the input refused when an
// output would replace it, the pictures read, the viewer request checked, the
// output folder made and tried, the timing tables and the line blocks built.
// Returns 0, or the exit code after the lines in run.errors.
int set_up_run(Run& run, Outputs& outs, PictureBuffers& pictures);

// The work of a run whose pictures are read and whose timing tables and line
// blocks are built: preparation, the line loop (with the first-pass table and the
// post error diffusion), the run report and the output. Returns the exit code: 1
// when an output file could not be written.
int convert(Run& run, Outputs& outs, const unsigned char* bmp, const unsigned char* bmp2);
// convert with the blocks taken in `order` (block numbers, a permutation of
// 0 .. count() - 1; convert takes them in increasing order): nothing the run
// writes or prints depends on that order.
int convert_in_order(Run& run, Outputs& outs, const unsigned char* bmp, const unsigned char* bmp2,
                     const std::vector<int>& order);
// The block numbers in increasing order.
std::vector<int> blocks_in_order(const Blocks& blk);
// convert_in_order in its three steps: the work up to the run report, which
// writes no file and may go on beside other runs' work; the output files, from
// the one thread that writes files; on a terminal the run summary.
void work_run(Run& run, Outputs& outs, const unsigned char* bmp, const unsigned char* bmp2,
              const std::vector<int>& order);
int write_run(Run& run, Outputs& outs);
void summarise_run(const Run& run, const Outputs& outs);

// What one line block adds to the run report.
struct BlockFigures {
    long long bestdistancemoyenne;
    int secouru_nb;
    int secouru_nb0;
    int nbiteration_moindrescarres;
    int colors_unique_nb;  // the colour count the block leaves behind
};
// The line loop: optimises the blocks up to cfg.threads at a time (no more than
// the machine's hardware threads, and no more than finish them in the fewest
// rounds), taking them in `order`, each worker on an OptimiserState of its own,
// and fills each block's lines of the first-pass table. What each block prints is
// written to ln in block order, each block's lines as soon as every earlier
// block's are; the post error diffusion and the bitmaps (in outs) follow the
// blocks in the same way and have done every line when the loop returns (tgt is
// in.tgt, which it writes the running targets of), and the workers' states are
// handed back beside what follows. The figures come back in block order. Adds the
// workers' timers to the report's.
std::vector<BlockFigures> optimise_blocks(const BlockInputs& in, Targets& tgt, Record& rec, Diffusion& dif,
                                          Outputs& outs, Report& rep, Lines& ln, const std::vector<int>& order);
// PSNR in dB of `values` channel values on the 0..255 scale whose squared errors
// add up to squared_errors; infinite when they are all exact.
double psnr_db(long long squared_errors, long long values);
// Mean SSIM of two luma planes of width x height values on the 0..255 scale, line
// by line from the top left, over every 11x11 window inside the picture, weighted
// by a Gaussian of sigma 1.5; NaN when the picture is narrower or shorter than a
// window.
double ssim_luma(const std::vector<double>& a, const std::vector<double>& b, int width, int height);
// On the standard error, once the files are written: the files of the run, and
// the PSNR and the SSIM on luma of the first-pass and error-diffused pictures (of
// the first palette set) against the input picture. A measure added to the
// summary goes here.
void print_run_summary(const Settings& cfg, const Targets& tgt, const Timing& tim, const Record& rec,
                       const Diffusion& dif, const Outputs& outs);

// The program: options, pictures, timing tables, line blocks, convert, on a run
// of its own whose error lines go to show_errors as they come. Returns the exit
// code.
int run_encoder(int argc, char** argv, const std::function<void(const std::string&)>& show_errors);
// The same on the given run and outputs, which hold what the run wrote when it
// returns; with --batch they hold the options only, every picture having a run of
// its own (encode_batch). The run's error lines go to run.errors, named after
// argv[0].
int encode_run(Run& run, Outputs& outs, int argc, char** argv);
// --batch: each picture named in argv from options.settings.batch on, encoded on
// a run of its own with the options' settings and tuning, its files those of a
// separate run. options_text (the options' own lines) begins every picture's
// standard-output lines, which go to options.lines together, in argument order,
// each picture's after one line naming it. A picture's error lines go to
// options.errors once it is set up and once it is written, so that they come in
// argument order; a picture that fails gets one more line naming it there, and the
// others are still done. Returns the exit code: 1 when any picture failed.
int encode_batch(Run& options, const std::string& options_text, int argc, char** argv);
