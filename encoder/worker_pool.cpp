#include "worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "process.h"
#include "tavrim.h"
#include "timeline.h"

namespace {

// How long a thread with nothing to do keeps looking before it sleeps. The
// stages of a run come within a millisecond of one another, and waking a
// sleeping thread costs its waker a system call and the thread up to some
// tenths of a millisecond (more on a virtual machine whose idle processors the
// host has put aside), at every stage for every thread.
constexpr auto kLookBeforeSleeping = std::chrono::microseconds(2000);

// Yields the processor until done() holds or kLookBeforeSleeping has passed.
template <class Done>
void look_for(Done done) {
    const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

// One run_on_workers call: its bodies are handed out in order under the pool's lock.
struct Job {
    Job(const std::function<void(int)>& work, int bodies) : body(&work), width(bodies) {}
    const std::function<void(int)>* body;
    int width;
    int taken = 0;                 // bodies handed out
    std::atomic<int> finished{0};  // bodies returned, counted under the pool's lock
    std::exception_ptr failure;    // the first exception a body ended with
    std::condition_variable all_finished;
};

class Pool {
public:
    void run(int width, const std::function<void(int)>& body) {
        Job job(body, width);
        std::unique_lock<std::mutex> hold(lock_);
        shares_work_ = true;
        start_threads(width - 1, hold);
        jobs_.push_back(&job);
        post_work();
        work_to_take_.notify_all();
        // The caller takes bodies of its own job until none is left, so that its
        // job finishes even when no pool thread is free to help.
        while (job.taken < job.width) run_body(job, hold);
        TimelineSpan span("wait");
        const auto all_returned = [&] { return job.finished.load(std::memory_order_acquire) == job.width; };
        if (!all_returned()) {
            hold.unlock();
            look_for(all_returned);
            // Taken again before the job goes: the last body's thread counts and
            // notifies under the lock, so it is done with the job once the lock is ours.
            hold.lock();
            job.all_finished.wait(hold, all_returned);
        }
        if (job.failure) std::rethrow_exception(job.failure);
    }

    void start_in_background(int wanted) {
        std::unique_lock<std::mutex> hold(lock_);
        shares_work_ = true;
        if (count_threads() >= wanted) return;
        start_threads(1, hold);
        if (threads_.empty()) return;
        detached_.push_back([this, wanted] {
            std::unique_lock<std::mutex> held(lock_);
            start_threads(wanted, held);
        });
        post_work();
        work_to_take_.notify_one();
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
        post_work();
        work_to_take_.notify_one();
    }

private:
    // Starts threads until `wanted` are there (a process never has more than the
    // hardware threads' worth of workers asking). A thread that cannot be started
    // is not retried in this call: the work runs on the threads there are.
    void start_threads(int wanted, std::unique_lock<std::mutex>& hold) {
        while (count_threads() < wanted) {
            ++starting_;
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
                --starting_;
                return;
            }
            hold.lock();
            --starting_;
            threads_.push_back(std::move(t));
        }
    }

    // The threads there are and those being started: a caller does not start
    // again what another is starting (its work is taken by the threads there
    // are meanwhile, its own among them).
    int count_threads() const { return static_cast<int>(threads_.size()) + starting_; }

    // Hands out the next body of `job` and runs it without the lock.
    void run_body(Job& job, std::unique_lock<std::mutex>& hold) {
        const int worker = job.taken++;
        if (job.taken == job.width) jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        hold.unlock();
        std::exception_ptr failure;
        try {
            (*job.body)(worker);
        } catch (...) {
            failure = std::current_exception();
        }
        hold.lock();
        if (failure && !job.failure) job.failure = failure;
        if (job.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == job.width) job.all_finished.notify_all();
    }

    // Called under the lock whenever work is added, for the threads looking for it.
    void post_work() { posted_.fetch_add(1, std::memory_order_release); }

    // Bodies of waiting callers first, then detached tasks.
    void serve() {
        std::unique_lock<std::mutex> hold(lock_);
        const auto work_there = [this] { return !jobs_.empty() || !detached_.empty(); };
        for (;;) {
            if (!work_there()) {
                if (shares_work_) {
                    const unsigned seen = posted_.load(std::memory_order_relaxed);
                    hold.unlock();
                    look_for([&] { return posted_.load(std::memory_order_acquire) != seen; });
                    hold.lock();
                }
                work_to_take_.wait(hold, work_there);
            }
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
    std::deque<std::function<void()>> detached_;
    std::vector<std::thread> threads_;
    int starting_ = 0;  // threads being started, the lock let go meanwhile
    std::atomic<unsigned> posted_{0};  // times work was added
    // Whether work is shared out on several threads; until then the pool serves
    // only detached tasks (a one-thread run's memory handed back), and its thread
    // sleeps as soon as it has none, leaving the processor to other processes.
    bool shares_work_ = false;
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

// The task waits here until a pool thread or finish() claims it, whichever comes
// first: a caller never waits for a task that no thread has begun (all of them
// may be busy with bodies that wait for such tasks of their own).
struct Started::End {
    std::mutex lock;
    std::condition_variable reached;
    std::function<void()> task;
    std::exception_ptr failure;  // what the task ended with, read once done
    std::atomic<bool> done{false};

    void claim_and_run() {
        std::function<void()> claimed;
        {
            const std::lock_guard<std::mutex> hold(lock);
            claimed.swap(task);
        }
        if (!claimed) return;
        try {
            claimed();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(lock);
        done.store(true, std::memory_order_release);
        reached.notify_all();
    }
};

Started::Started(int threads, std::function<void()> task) : end_(std::make_shared<End>()) {
    end_->task = std::move(task);
    if (threads > 1)
        run_detached([end = end_] { end->claim_and_run(); });
    else
        end_->claim_and_run();
}

void Started::finish() {
    wait();
    if (end_->failure) std::rethrow_exception(std::exchange(end_->failure, nullptr));
}

void Started::wait() {
    end_->claim_and_run();
    const auto done = [this] { return end_->done.load(std::memory_order_acquire); };
    if (done()) return;
    TimelineSpan span("wait");
    look_for(done);
    std::unique_lock<std::mutex> hold(end_->lock);
    end_->reached.wait(hold, done);
}

void start_workers(int threads) {
    const int workers = std::min(threads, hardware_threads());
    if (workers > 1) pool().start_in_background(workers - 1);
}

int hardware_threads() {
    // Asked once: the system reads it from a file each time.
    static const int threads = [] {
        const unsigned n = std::thread::hardware_concurrency();
        return n == 0 ? 1 : static_cast<int>(std::min(n, static_cast<unsigned>(kMostThreads)));
    }();
    return threads;
}

int helpful_workers(int threads, int tasks) {
    const int most = std::min({threads, hardware_threads(), tasks});
    if (most <= 1) return 1;
    const int rounds = (tasks + most - 1) / most;
    return (tasks + rounds - 1) / rounds;
}
