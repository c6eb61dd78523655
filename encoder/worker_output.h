// Standard-output lines of work that runs on several threads at once.
//
// Line blocks, and the line ranges of some stages, are worked on by several
// threads, yet the output must read as if they ran one after the other. So a
// worker thread keeps what it prints for its current task in that task's own
// text, which the thread that shares out the work writes in order; a thread that
// keeps no text (the main thread, a test) prints straight to the standard output.
#pragma once

#include <string>

// printf and puts for every line that work on a worker thread may print.
void worker_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void worker_puts(const char* line);

// Appends this thread's lines to `text` from now on; nullptr prints them again.
void keep_worker_output(std::string* text);

// The colour count that the block before (in block order) left behind, which the
// pair builder's first lines show: only the writer of the kept texts knows it, so a
// kept text holds kLeftCountMark in its place. Where nothing is kept, `own` (what
// the state's previous block left) is printed as it is.
constexpr char kLeftCountMark = '\x01';
std::string left_count_text(int own);
