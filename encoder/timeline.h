// When the environment names a file in TAVRIM_TIMELINE, a run notes there when
// each of its threads began and ended each piece of work: the run driver's
// stages, each line block and each range of lines, and the spans in which a
// thread only waits for others. bench/encoder/thread_bench.sh reads it to show
// how the threads of a run are used. Without the variable nothing is noted and a
// span costs one test of a flag.
#pragma once

// One piece of work on the calling thread, from construction to destruction.
// `what` is a literal; `item` a block or line number, or -1.
class TimelineSpan {
public:
    explicit TimelineSpan(const char* what, int item = -1);
    ~TimelineSpan();
    TimelineSpan(const TimelineSpan&) = delete;
    TimelineSpan& operator=(const TimelineSpan&) = delete;

private:
    const char* what_;
    int item_;
    long long begin_;
};

// Whether spans are noted; the first call also takes the timeline's time zero.
bool timeline_on();
// Writes the noted spans, one line each ("thread begin end what item", times in
// microseconds from time zero, thread 0 the one that took it), and forgets them.
void write_timeline();
