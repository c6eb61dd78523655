// Output files: names, Atari bitmap and palette files, previews.
//
// Reads the block record, the timing tables, paletteFloyd (after running post
// error diffusion) and the run parameters; writes files only.
#pragma once

#include "../tavrim.h"

// Forms prefix + arg cut at its last "." + suffix into out (kNameBuffer bytes).
void output_name(char* out, const char* prefix, const char* suffix);
// Allocates the output work buffers (first phase of convert).
void allocate_output_buffers();
// Writes every output file of the run (post error diffusion included).
void write_output();
