// Encoder front end: command line, picture input, display modes, line blocks and
// the run driver.
//
// read_options writes the run parameters (threads included); read_pictures writes
// height, bis_method and the two pixel buffers; build_timing_tables reads mode and
// shiftpixels and writes largeur, debutlimit, limit, paletteactive*, paletteFinale;
// setup_line_blocks reads ligneX3 and height and writes the line-block globals.
// The run driver writes start and seeds the generator. Its line loop gives each
// worker thread an OptimiserState of its own, sets st->hhhh and st->hhh3 and
// reseeds per block; after the loop it writes the report's figures from the
// blocks' and the workers': the timers, the secouru_nb* counters and
// bestdistancemoyenneall. The report reads them, finish / duration and the last
// block's nbiteration_moindrescarres.
//
// Standard output: the block line (always), the run report (always), and with
// --verbose the options line, the companion name and "fin calc" per block (with
// the block's own lines). Standard error: the help text, file errors, perror
// reports, and the progress line when it is a terminal.
#pragma once

#include <vector>

#include "../optimiser_state.h"
#include "../output/output.h"

// Help text on the standard error stream; returns the exit code 1.
int usage(const char* program);
// "%s: %s: %s\n" on the standard error stream; returns the exit code 1.
int file_error(const char* program, const char* file, const char* message);

// Reads the options into the run parameters and derives the annealing constants.
// Returns 0 to go on, or the exit code to end with.
int read_options(Settings& cfg, Tuning& tune, Lines& ln, int argc, char** argv);

// Reads the input picture and the second picture into two heap buffers and sets
// height and bis_method. Returns 0 or the exit code.
int read_pictures(const Settings& cfg, Targets& tgt, Lines& ln, const char* program, unsigned char** bmp, unsigned char** bmp2);

// Builds the palette timing tables of the selected mode and shift.
void build_timing_tables(const Settings& cfg, Timing& tim);

// Sets the line-block globals and prints the block line. Returns 0, or the exit
// code when a block would touch a line index beyond the working arrays.
int setup_line_blocks(const Settings& cfg, const Targets& tgt, Blocks& blk, Lines& ln, const char* program);

// The work of a run whose pictures are read and whose timing tables and line
// blocks are built: preparation, the line loop, the work after the blocks, the run
// report and the output. Returns the exit code: 1 when an output file could not be
// written.
int convert(Run& run, Outputs& outs, const unsigned char* bmp, const unsigned char* bmp2);
// convert with the blocks taken in `order` (block numbers, a permutation of
// 0 .. count() - 1; convert takes them in increasing order): nothing the run
// writes or prints depends on that order.
int convert_in_order(Run& run, Outputs& outs, const unsigned char* bmp, const unsigned char* bmp2,
                     const std::vector<int>& order);

// What one line block adds to the run report.
struct BlockFigures {
    long long bestdistancemoyenne;
    int secouru_nb;
    int secouru_nb0;
    int nbiteration_moindrescarres;
    int colors_unique_nb;  // the colour count the block leaves behind
};
// The line loop: optimises the blocks cfg.threads at a time, taking them in
// `order`, each worker on an OptimiserState of its own. What each block prints is
// written to ln in block order, each block's lines as soon as every earlier
// block's are; the figures come back in block order. Adds the workers' timers to
// the report's.
std::vector<BlockFigures> optimise_blocks(const BlockInputs& in, Record& rec, Report& rep, Lines& ln,
                                          const std::vector<int>& order);
// The program: options, pictures, timing tables, line blocks, convert, on a run
// of its own. Returns the exit code.
int run_encoder(int argc, char** argv);
// The same on the given run and outputs, which hold what the run wrote when it returns.
int encode_run(Run& run, Outputs& outs, int argc, char** argv);
