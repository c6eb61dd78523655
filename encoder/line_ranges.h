// Stages whose picture lines are independent of each other run on several
// threads at once, each thread on a range of consecutive lines.
#pragma once

#include <atomic>
#include <functional>

#include "run.h"

// Runs work(first_line, last_line, range) on consecutive ranges that together
// cover `first` .. `last`, up to `threads` ranges at once, and returns when all are
// done. What a range prints to its `range` lines is written to `ln` in line order,
// so the output reads as if one call had done every line. The work must give the
// same result however the lines are split.
void for_line_ranges(int threads, Lines& ln, int first, int last,
                     const std::function<void(int first_line, int last_line, Lines& range)>& work);
// The same for work that prints nothing.
void for_line_ranges(int threads, int first, int last, const std::function<void(int first_line, int last_line)>& work);

// Returns once counter (stored with release order) holds at least value: for stages
// whose lines run on several threads, each line a few columns behind the one above.
// It polls, then yields, then sleeps briefly, instead of std::atomic::wait, whose
// fallback outside Linux loses wake-ups in libstdc++ 12 (the mingw-w64 build hung
// under wine); the waits are short, for a neighbouring line to do a few columns.
void wait_for_at_least(const std::atomic<int>& counter, int value);
