/*
 * Splits a span of lines into near-equal ranges, runs them on the worker pool with the printed
 * text of each held apart, and joins that text in line order once all are done; a short span runs
 * directly on the calling thread.
 */
#include "line_ranges.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "timeline.h"
#include "worker_pool.h"

namespace {

// Fewer lines than this are not worth a thread of their own.
constexpr int kLeastLinesPerRange = 8;

}  // namespace

void for_line_ranges(int threads, Lines& ln, int first, int last,
                     const std::function<void(int first_line, int last_line, Lines& range)>& work) {
    const int lines = last - first + 1;
    const int ranges = std::min({threads, hardware_threads(), lines / kLeastLinesPerRange});
    if (ranges <= 1) {
        if (lines > 0) work(first, last, ln);
        return;
    }
    std::vector<std::string> text(ranges);
    run_on_workers(ranges, [&](int r) {
        // Each range ends just before the next begins: 25 lines from 1 in three ranges give 1..8,
        // 9..16 and 17..25.
        const int from = first + lines * r / ranges, to = first + lines * (r + 1) / ranges - 1;
        Lines range{&text[r]};
        TimelineSpan span("lines", from);
        work(from, to, range);
    });
    for (const std::string& t : text) ln.write(t);
}

void for_line_ranges(int threads, int first, int last, const std::function<void(int first_line, int last_line)>& work) {
    Lines unused;
    for_line_ranges(threads, unused, first, last, [&](int first_line, int last_line, Lines&) { work(first_line, last_line); });
}
