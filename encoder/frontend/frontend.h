// Encoder front end: command line, picture input, display modes, line blocks and
// the run driver.
//
// Writes: the run parameters, height, bis_method, the timing tables (largeur,
// debutlimit, limit, paletteactive*, paletteFinale), the block globals and the
// report timers. Reads: nothing but the command line and the input files, until
// convert hands over to the later stages.
#pragma once

#include "../tavrim.h"

// Help text on the standard error stream; returns the exit code 1.
int usage(const char* program);
// "%s: %s: %s\n" on the standard error stream; returns the exit code 1.
int file_error(const char* program, const char* file, const char* message);

// Reads the options into the run parameters and derives the annealing constants.
// Returns 0 to go on, or the exit code to end with.
int read_options(int argc, char** argv);

// Reads the input picture and the second picture into two heap buffers and sets
// height and bis_method. Returns 0 or the exit code.
int read_pictures(const char* program, unsigned char** bmp, unsigned char** bmp2);

// Builds the palette timing tables of the selected mode and shift.
void build_timing_tables();

// Sets the line-block globals and prints the block line. Returns 0, or the exit
// code when a block would touch a line index beyond the working arrays.
int setup_line_blocks(const char* program);

// The work of a run: preparation, the line loop, the run report and the output.
void convert(const unsigned char* bmp, const unsigned char* bmp2);
// The program: options, pictures, the seed, timing tables, line blocks, convert.
// Returns the exit code.
int run_encoder(int argc, char** argv);
