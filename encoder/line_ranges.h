// Stages whose picture lines are independent of each other run on several
// threads at once, each thread on a range of consecutive lines.
#pragma once

#include <functional>

// Runs work(first_line, last_line) on consecutive ranges that together cover
// `first` .. `last`, up to `threads` ranges at once (never more than the machine's
// hardware threads) on the worker pool, and returns when all are done.
// What a range prints through worker_printf is written in line order, so the
// output reads as if one call had done every line. The work must give the same
// result however the lines are split and must not use the generator or `st`.
void for_line_ranges(int first, int last, const std::function<void(int first_line, int last_line)>& work);
