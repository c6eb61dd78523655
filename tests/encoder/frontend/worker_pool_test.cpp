// The process's worker pool: every body runs once, nested calls and started work
// finish, a body's exception reaches the caller, and the line loop's worker count.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "worker_pool.h"

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace {

TEST(WorkerPool, EveryBodyRunsOnceAtAnyWidth) {
    for (int width : {0, 1, 2, 7, 64}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(width));
        run_on_workers(width, [&](int w) { runs[static_cast<size_t>(w)].fetch_add(1); });
        for (int w = 0; w < width; ++w) EXPECT_EQ(runs[static_cast<size_t>(w)].load(), 1) << "width " << width << ", body " << w;
    }
}

// More outer bodies than the pool has threads, each sharing out work of its own
// (pictures of a batch, each with its blocks): every call still finishes.
TEST(WorkerPool, NestedCallsFinishWhenEveryThreadIsBusy) {
    const int outer = 2 * hardware_threads() + 1, inner = 5;
    std::atomic<int> done{0};
    run_on_workers(outer, [&](int) {
        run_on_workers(inner, [&](int) {
            run_on_workers(2, [&](int) { done.fetch_add(1); });
        });
    });
    EXPECT_EQ(done.load(), outer * inner * 2);
}

// Started work runs once and is over when finish() returns, also when every
// pool thread is busy with a body that waits for started work of its own (the
// waiting caller then does the work itself).
TEST(WorkerPool, StartedWorkRunsOnceAndFinishesWhenEveryThreadWaits) {
    start_workers(hardware_threads());
    const int bodies = 2 * hardware_threads() + 1;
    std::vector<std::atomic<int>> runs(static_cast<size_t>(bodies));
    std::atomic<int> late{0};
    run_on_workers(bodies, [&](int b) {
        std::atomic<int>& mine = runs[static_cast<size_t>(b)];
        Started started(2, [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            mine.fetch_add(1);
        });
        started.finish();
        if (mine.load() != 1) late.fetch_add(1);
    });
    EXPECT_EQ(late.load(), 0) << "finish() returned before its work was done";
    for (int b = 0; b < bodies; ++b) EXPECT_EQ(runs[static_cast<size_t>(b)].load(), 1) << "body " << b;
}

// Started work that throws hands its exception to finish(), on the caller.
TEST(WorkerPool, StartedWorksExceptionReachesFinish) {
    for (int threads : {1, 2}) {
        Started started(threads, [] { throw std::runtime_error("started"); });
        EXPECT_THROW(started.finish(), std::runtime_error) << threads << " threads";
    }
}

// A body that cannot go on (a worker state that cannot be allocated) ends its call
// with its exception on the calling thread, wherever it ran and however deep, once
// the other bodies are done; an exception left on a pool thread would end the
// process instead.
TEST(WorkerPool, ABodysExceptionReachesTheCallerAfterTheOthers) {
    const int width = 4 * hardware_threads() + 3;
    for (int failing : {0, width / 2, width - 1}) {
        SCOPED_TRACE(failing);
        std::atomic<int> finished{0};
        const auto body = [&](int w) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let pool threads take some
            if (w == failing) throw std::runtime_error("body " + std::to_string(w));
            finished.fetch_add(1);
        };
        try {
            run_on_workers(2, [&](int outer) {
                if (outer == 1) run_on_workers(width, body);
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "body " + std::to_string(failing));
        }
        EXPECT_EQ(finished.load(), width - 1);
    }
}

#ifndef _WIN32
// An ending signal sent to the process must not land on a pool thread: there it
// could run between a temporary file's creation and its naming, which only the
// calling thread holds the signals around, and leave the file behind.
TEST(WorkerPool, PoolThreadsKeepTheEndingSignalsBlocked) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> pool_bodies{0}, unblocked{0};
    run_on_workers(4 * hardware_threads(), [&](int) {
        // Long enough a body that the pool's threads wake up and take some.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (std::this_thread::get_id() == caller) return;
        pool_bodies.fetch_add(1);
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        for (int s : {SIGTERM, SIGINT, SIGHUP})
            if (!sigismember(&mask, s)) unblocked.fetch_add(1);
    });
    if (pool_bodies.load() == 0) GTEST_SKIP() << "no pool thread took a body";
    EXPECT_EQ(unblocked.load(), 0);
}
#endif

// No more workers than the hardware threads or the tasks, and the fewest that
// finish the tasks in as few rounds as the most workers would.
TEST(WorkerPool, HelpfulWorkersTakeTheFewestRounds) {
    for (int threads : {1, 2, 3, 8, 15, 16, 256})
        for (int tasks : {0, 1, 2, 7, 34, 67, 100, 200}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << tasks << " tasks");
            const int workers = helpful_workers(threads, tasks);
            const int most = std::max(1, std::min({threads, hardware_threads(), tasks}));
            ASSERT_GE(workers, 1);
            EXPECT_LE(workers, most);
            if (tasks == 0) continue;
            const int rounds = (tasks + most - 1) / most;
            EXPECT_EQ((tasks + workers - 1) / workers, rounds);
            if (workers > 1) {
                EXPECT_GT((tasks + workers - 2) / (workers - 1), rounds) << "one worker fewer takes as long";
            }
        }
    if (hardware_threads() >= 15) {
        EXPECT_EQ(helpful_workers(15, 34), 12);
    }
}

}  // namespace
