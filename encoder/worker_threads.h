// Starting worker threads where the system may refuse them.
//
// A process limit (ulimit -u) or a tight address-space limit (no room for a
// thread's stack) makes starting a thread fail. The work is then shared among the
// threads that did start, the calling thread included, so a run never depends on
// getting any thread at all.
#pragma once

#include <functional>

// Runs task(worker, workers) for worker = 0 .. workers - 1 at once, worker 0 on
// the calling thread, and returns when every call has returned. `workers` is the
// number of threads that could be had, the calling thread included: `wanted` at
// most, 1 at least. Every call sees the same `workers`.
void run_workers(int wanted, const std::function<void(int worker, int workers)>& task);
