// Encoder front end: command line, picture input, display modes, line blocks and
// the run driver.
//
// read_options writes the run parameters; read_pictures writes height,
// bis_method and the two pixel buffers; build_timing_tables reads mode and
// shiftpixels and writes largeur, debutlimit, limit, paletteactive*, paletteFinale;
// setup_line_blocks reads ligneX3 and height and writes the line-block globals.
// The run driver writes start, seeds the generator, and per block sets st->hhhh
// and st->hhh3, reseeds and refreshes finish / duration; its report reads the
// timers, the secouru_nb* counters, bestdistancemoyenneall, duration and
// st->nbiteration_moindrescarres.
//
// Standard output: the block line (always), the run report (always), and with
// --verbose the options line, the companion name and "fin calc" per block.
// Standard error: the help text, file errors, perror reports, and the progress
// line when it is a terminal.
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
