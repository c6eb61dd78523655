// The process's worker threads, started once, when work is first shared out, and
// kept until the process ends: the line blocks, the line ranges of the stages
// around them and the pictures of a batch all run on them, and no stage starts a
// thread of its own. The pool holds no run's state: a call hands it the work and
// returns when the work is done.
#pragma once

#include <functional>
#include <memory>

// Runs body(0) .. body(width - 1), each once, on up to `width` threads at once,
// the calling thread one of them, and returns when every body has returned. The
// bodies of a call must not wait for one another: they may run one after the
// other, on the calling thread alone when no thread can be started. A body may
// call run_on_workers itself (a picture of a batch sharing out its blocks): the
// calling thread always works on its own call, so nested calls finish even when
// every thread of the pool is busy. When a body ends with an exception (a buffer
// that cannot be allocated), the others still run to their end and the call then
// throws the first such exception on the calling thread.
void run_on_workers(int width, const std::function<void(int worker)>& body);

// Runs task on a thread of the pool when one is free, without waiting for it (on
// the calling thread, before returning, when the pool has no thread): for work
// whose end nobody waits for, such as handing a run's memory back.
void run_detached(std::function<void()> task);

// Work started on a pool thread, when one is free, beside what the caller does
// next; finish() returns once it has returned, with its exception if it ended
// with one, and the destructor waits for it likewise but drops any exception.
// With `threads` 1, or without a pool thread, the work is done in the
// constructor. For work the caller needs later, such as tables that depend on
// the options alone, built while a file is read.
class Started {
public:
    Started(int threads, std::function<void()> task);
    ~Started() { wait(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    void finish();

private:
    void wait();
    struct End;
    std::shared_ptr<End> end_;
};

// Starts, without waiting for them, the pool threads that work shared out on up
// to `threads` threads needs (never more than the hardware threads): a thread
// takes some 50 us to start, which the caller of the first run_on_workers would
// otherwise spend before any work, one thread after the other. The caller starts
// one; that one starts the others while the caller goes on.
void start_workers(int threads);

// The machine's hardware threads, 1 when unknown.
int hardware_threads();

// How many workers to give `tasks` tasks of about equal cost when up to `threads`
// are asked for: never more than the machine's hardware threads or than there are
// tasks, and no more than finish the tasks in the fewest rounds (34 tasks on 15
// threads take three rounds, which 12 workers give as well).
int helpful_workers(int threads, int tasks);
