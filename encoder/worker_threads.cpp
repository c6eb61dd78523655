#include "worker_threads.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void run_workers(int wanted, const std::function<void(int worker, int workers)>& task) {
    // The started threads wait until the starting is over, when the count is known.
    std::mutex lock;
    std::condition_variable counted;
    int workers = 0;
    auto started = [&](int worker) {
        int n = 0;
        {
            std::unique_lock<std::mutex> hold(lock);
            counted.wait(hold, [&] { return workers > 0; });
            n = workers;
        }
        task(worker, n);
    };
    std::vector<std::thread> pool;
    if (wanted > 1) pool.reserve(static_cast<size_t>(wanted - 1));
    for (int w = 1; w < wanted; ++w) {
        try {
            pool.emplace_back(started, w);
        } catch (const std::system_error&) {
            break;  // no further thread can be had now: fewer do the work
        }
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        workers = 1 + static_cast<int>(pool.size());
    }
    counted.notify_all();
    task(0, workers);
    for (std::thread& t : pool) t.join();
}
