// Stages whose picture lines are independent of each other run on several
// threads at once, each thread on a range of consecutive lines.
#pragma once

#include <functional>

#include "run.h"

// Runs work(first_line, last_line, range) on consecutive ranges that together
// cover `first` .. `last`, up to `threads` ranges at once (never more than the
// machine's hardware threads) on the worker pool, and returns when all are done.
// What a range prints to its `range` lines is written to `ln` in line order, so the
// output reads as if one call had done every line. The work must give the same
// result however the lines are split.
void for_line_ranges(int threads, Lines& ln, int first, int last,
                     const std::function<void(int first_line, int last_line, Lines& range)>& work);
// The same for work that prints nothing.
void for_line_ranges(int threads, int first, int last, const std::function<void(int first_line, int last_line)>& work);
