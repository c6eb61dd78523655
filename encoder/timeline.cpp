#include "timeline.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Span {
    int thread;
    long long begin, end;
    const char* what;
    int item;
};

// The process's timeline: a diagnostic of how the threads were used, not part of
// any run's state (what a run writes never reads it).
struct Timeline {
    const char* path = std::getenv("TAVRIM_TIMELINE");
    std::chrono::steady_clock::time_point zero = std::chrono::steady_clock::now();
    std::mutex lock;
    std::vector<std::thread::id> threads{std::this_thread::get_id()};
    std::vector<Span> spans;

    long long now() const {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now() - zero).count();
    }
    int thread_number() {
        const std::thread::id me = std::this_thread::get_id();
        for (size_t i = 0; i < threads.size(); ++i)
            if (threads[i] == me) return static_cast<int>(i);
        threads.push_back(me);
        return static_cast<int>(threads.size() - 1);
    }
};

// Never destroyed: a pool thread may still end a span while the process ends.
Timeline& timeline() {
    static Timeline* t = new Timeline;
    return *t;
}

}  // namespace

bool timeline_on() { return timeline().path != nullptr; }

TimelineSpan::TimelineSpan(const char* what, int item) : what_(what), item_(item), begin_(-1) {
    if (timeline_on()) begin_ = timeline().now();
}

TimelineSpan::~TimelineSpan() {
    if (begin_ < 0) return;
    Timeline& t = timeline();
    const long long end = t.now();
    std::lock_guard<std::mutex> hold(t.lock);
    t.spans.push_back({t.thread_number(), begin_, end, what_, item_});
}

void write_timeline() {
    Timeline& t = timeline();
    if (!t.path) return;
    std::lock_guard<std::mutex> hold(t.lock);
    if (FILE* f = std::fopen(t.path, "w")) {
        for (const Span& s : t.spans) std::fprintf(f, "%d %lld %lld %s %d\n", s.thread, s.begin, s.end, s.what, s.item);
        std::fclose(f);
    }
    t.spans.clear();
}
