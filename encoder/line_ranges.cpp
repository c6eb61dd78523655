#include "line_ranges.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "timeline.h"
#include "worker_output.h"
#include "worker_pool.h"
#include "tavrim.h"

namespace {

// Fewer lines than this are not worth a thread of their own.
constexpr int kLeastLinesPerRange = 8;

}  // namespace

void for_line_ranges(int first, int last, const std::function<void(int first_line, int last_line)>& work) {
    const int lines = last - first + 1;
    const int ranges = std::min({threads, hardware_threads(), lines / kLeastLinesPerRange});
    if (ranges <= 1) {
        if (lines > 0) work(first, last);
        return;
    }
    std::vector<std::string> text(ranges);
    run_on_workers(ranges, [&](int r) {
        const int from = first + lines * r / ranges, to = first + lines * (r + 1) / ranges - 1;
        keep_worker_output(&text[r]);
        {
            TimelineSpan span("lines", from);
            work(from, to);
        }
        keep_worker_output(nullptr);
    });
    for (const std::string& t : text) std::fwrite(t.data(), 1, t.size(), stdout);
}
