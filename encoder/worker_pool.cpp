#include "worker_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "process.h"
#include "tavrim.h"
#include "timeline.h"

namespace {

// One run_on_workers call: its bodies are handed out in order under the pool's lock.
struct Job {
    Job(const std::function<void(int)>& work, int bodies) : body(&work), width(bodies) {}
    const std::function<void(int)>* body;
    int width;
    int taken = 0;     // bodies handed out
    int finished = 0;  // bodies returned
    std::condition_variable all_finished;
};

class Pool {
public:
    void run(int width, const std::function<void(int)>& body) {
        Job job(body, width);
        std::unique_lock<std::mutex> hold(lock_);
        start_threads(width - 1, hold);
        jobs_.push_back(&job);
        work_to_take_.notify_all();
        for (Job* waiting : waiting_) waiting->all_finished.notify_one();
        // The caller takes bodies of its own job until none is left, so that its
        // job finishes even when no pool thread is free to help.
        while (job.taken < job.width) run_body(job, hold);
        // Until the last of them returns, it works on other jobs' bodies (the line
        // blocks of another picture of a batch) rather than wait idle.
        waiting_.push_back(&job);
        while (job.finished < job.width) {
            if (!jobs_.empty()) {
                run_body(*jobs_.front(), hold);
                continue;
            }
            TimelineSpan span("wait");
            job.all_finished.wait(hold, [&] { return job.finished == job.width || !jobs_.empty(); });
        }
        waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &job));
    }

    void run_detached(std::function<void()> task) {
        std::unique_lock<std::mutex> hold(lock_);
        start_threads(1, hold);
        if (threads_.empty()) {
            hold.unlock();
            task();
            return;
        }
        detached_.push_back(std::move(task));
        work_to_take_.notify_one();
    }

private:
    // Starts threads until `wanted` are there (a process never has more than the
    // hardware threads' worth of workers asking). A thread that cannot be started
    // is not retried in this call: the work runs on the threads there are.
    void start_threads(int wanted, std::unique_lock<std::mutex>& hold) {
        while (static_cast<int>(threads_.size()) < wanted) {
            hold.unlock();
            std::thread t;
            try {
                // A pool thread starts with the ending signals blocked and keeps
                // them so: they reach the calling thread, whose holds around a
                // temporary file's creation and naming then delay them, instead
                // of a worker between the creation and the naming.
                const SignalsHeld held;
                t = std::thread([this] { serve(); });
            } catch (const std::system_error&) {
                hold.lock();
                return;
            }
            hold.lock();
            threads_.push_back(std::move(t));
        }
    }

    // Hands out the next body of `job` and runs it without the lock.
    void run_body(Job& job, std::unique_lock<std::mutex>& hold) {
        const int worker = job.taken++;
        if (job.taken == job.width) jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        hold.unlock();
        (*job.body)(worker);
        hold.lock();
        if (++job.finished == job.width) job.all_finished.notify_all();
    }

    // Bodies of waiting callers first, then detached tasks.
    void serve() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            work_to_take_.wait(hold, [this] { return !jobs_.empty() || !detached_.empty(); });
            if (!jobs_.empty()) {
                run_body(*jobs_.front(), hold);
                continue;
            }
            std::function<void()> task = std::move(detached_.front());
            detached_.pop_front();
            hold.unlock();
            task();
            hold.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable work_to_take_;
    std::deque<Job*> jobs_;  // jobs with bodies not handed out yet, oldest first
    std::vector<Job*> waiting_;  // jobs whose callers wait for their last bodies
    std::deque<std::function<void()>> detached_;
    std::vector<std::thread> threads_;
};

// Made once and never destroyed: its threads wait for work until the process ends.
Pool& pool() {
    static Pool* shared = new Pool;
    return *shared;
}

}  // namespace

void run_detached(std::function<void()> task) { pool().run_detached(std::move(task)); }

void run_on_workers(int width, const std::function<void(int worker)>& body) {
    if (width <= 1) {
        if (width == 1) body(0);
        return;
    }
    pool().run(width, body);
}

int hardware_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(std::min(n, static_cast<unsigned>(kMostThreads)));
}

int helpful_workers(int threads, int tasks) {
    const int most = std::min({threads, hardware_threads(), tasks});
    if (most <= 1) return 1;
    const int rounds = (tasks + most - 1) / most;
    return (tasks + rounds - 1) / rounds;
}
