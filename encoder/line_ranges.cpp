#include "line_ranges.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "worker_threads.h"

namespace {

// Fewer lines than this are not worth a thread of their own.
constexpr int kLeastLinesPerRange = 8;
// A waiting thread polls this many times, about the few microseconds a step of
// the work takes (what putting a thread to sleep and waking it costs), then yields
// a few times, then sleeps between its polls.
constexpr int kPollsBeforeYielding = 4000;
constexpr int kPollsBeforeSleeping = kPollsBeforeYielding + 64;
constexpr std::chrono::microseconds kPollSleep{50};

}  // namespace

void for_line_ranges(int threads, Lines& ln, int first, int last,
                     const std::function<void(int first_line, int last_line, Lines& range)>& work) {
    const int lines = last - first + 1;
    const int ranges = std::min(threads, lines / kLeastLinesPerRange);
    if (ranges <= 1) {
        if (lines > 0) work(first, last, ln);
        return;
    }
    std::vector<std::string> text(ranges);
    int used = 0;
    run_workers(ranges, [&](int r, int workers) {
        if (r == 0) used = workers;
        Lines range{&text[r]};
        work(first + lines * r / workers, first + lines * (r + 1) / workers - 1, range);
    });
    for (int r = 0; r < used; ++r) ln.write(text[r]);
}

void for_line_ranges(int threads, int first, int last, const std::function<void(int first_line, int last_line)>& work) {
    Lines unused;
    for_line_ranges(threads, unused, first, last, [&](int first_line, int last_line, Lines&) { work(first_line, last_line); });
}

void wait_for_at_least(const std::atomic<int>& counter, int value) {
    for (int polls = 0; counter.load(std::memory_order_acquire) < value; ++polls) {
        if (polls < kPollsBeforeYielding) continue;
        if (polls < kPollsBeforeSleeping)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(kPollSleep);
    }
}
