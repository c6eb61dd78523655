// The line loop on several threads. Blocks are independent: each reseeds the
// generator, works on its own OptimiserState and writes only its own lines of the
// block record. So `threads` workers take the blocks from a shared counter, each
// on a state of its own, while the run driver's thread writes the blocks'
// standard-output texts in block order and shows the progress line (or, when no
// worker thread can be started, works on the blocks itself first).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "../worker_threads.h"
#include "../cost/cost.h"
#include "../optimiser/optimiser.h"
#include "../optimiser_state.h"
#include "frontend.h"

namespace {

constexpr unsigned kBlockSeed = 2394;  // every block draws the same numbers in every run

// One line on a terminal's standard error, rewritten as blocks finish; every
// count is shown, also when several blocks finished at once.
struct Progress {
    int start;
    bool shown = progress_terminal();
    int total = 0;
    int done = 0;

    void show(int finished) {
        for (; done < finished; ++done)
            if (shown) fprintf(stderr, "\rblock %d of %d, %.1f s", done + 1, total, seconds_since(start));
    }
    void erase() const {
        if (shown) fprintf(stderr, "\r\033[K");
    }
};

// What the workers share. text, figures and done are indexed by block number;
// a worker writes a block's text and figures before it sets done under the lock,
// and nobody else touches them until then.
struct BlockRun {
    const BlockInputs& in;
    Record& rec;
    const std::vector<int>& order;
    std::vector<std::string> text;
    std::vector<BlockFigures> figures;
    std::vector<char> done;
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable finished;
    int finished_nb = 0;

    BlockRun(const BlockInputs& inputs, Record& record, const std::vector<int>& taken)
        : in(inputs), rec(record), order(taken), text(taken.size()), figures(taken.size()), done(taken.size(), 0) {}
};

void optimise_block(BlockRun& run, OptimiserState& o, int n) {
    const BlockInputs& in = run.in;
    o.hhh3 = o.hhhh = in.blk.reference_line(n);
    o.secouru_nb = 0;
    o.secouru_nb0 = 0;
    o.lines.kept = &run.text[n];
    o.rand.seed(kBlockSeed);
    annealVek(in, run.rec, o);
    o.duration = seconds_since(in.start);
    if (in.cfg.verbose == 1) o.lines.printf("fin calc %2.3f seconds\n", o.duration);
    o.lines.kept = nullptr;
    run.figures[n] = {o.bestdistancemoyenne, o.secouru_nb, o.secouru_nb0, o.nbiteration_moindrescarres,
                      o.colors_unique_nb};
}

void work(BlockRun& run, OptimiserState& o) {
    const int count = static_cast<int>(run.order.size());
    for (int i = run.next.fetch_add(1); i < count; i = run.next.fetch_add(1)) {
        const int n = run.order[i];
        optimise_block(run, o, n);
        {
            std::lock_guard<std::mutex> hold(run.lock);
            run.done[n] = 1;
            ++run.finished_nb;
        }
        run.finished.notify_one();
    }
}

// Writes block n's text with the colour count the block before left in place of
// its marks (a first block's state starts from none).
void write_text(const BlockRun& run, Lines& ln, int n) {
    const std::string& text = run.text[n];
    const std::string left = std::to_string(n == 0 ? 0 : run.figures[n - 1].colors_unique_nb);
    size_t from = 0;
    for (size_t mark = text.find(kLeftCountMark); mark != std::string::npos; mark = text.find(kLeftCountMark, from)) {
        ln.write(text.substr(from, mark - from));
        ln.write(left);
        from = mark + 1;
    }
    ln.write(text.substr(from));
}

// Writes every block's text in block order, each as soon as the blocks before it
// are written, and shows how many blocks have finished.
void write_texts_in_order(BlockRun& run, Lines& ln, int start) {
    Progress progress{start};
    const int count = static_cast<int>(run.order.size());
    progress.total = count;
    int written = 0, seen = 0;
    std::unique_lock<std::mutex> hold(run.lock);
    while (written < count) {
        run.finished.wait(hold, [&] { return run.finished_nb > seen; });
        seen = run.finished_nb;
        int ready = written;
        while (ready < count && run.done[ready]) ++ready;
        hold.unlock();
        for (; written < ready; ++written) {
            write_text(run, ln, written);
            std::string().swap(run.text[written]);
        }
        progress.show(seen);
        hold.lock();
    }
    progress.erase();
}

// Each worker's timers add up over its blocks; the run's timers are their sums.
void add_timers(Report& rep, const OptimiserState& o) {
    for (int i = 0; i < kTimers; ++i) rep.timer[i] += o.timer[i];
}

}  // namespace

std::vector<BlockFigures> optimise_blocks(const BlockInputs& in, Record& rec, Report& rep, Lines& ln,
                                          const std::vector<int>& order) {
    BlockRun run(in, rec, order);
    const int workers = std::max(1, std::min(in.cfg.threads, static_cast<int>(order.size())));
    std::vector<WorkerState> states;
    for (int w = 0; w < workers; ++w) states.push_back(new_worker_state());
    // The calling thread writes the texts while the others work; when no other
    // thread can be had, it does the work first.
    run_workers(workers + 1, [&](int w, int started) {
        if (w > 0) {
            work(run, *states[w - 1]);
            return;
        }
        if (started == 1) work(run, *states[0]);
        write_texts_in_order(run, ln, in.start);
    });
    for (const WorkerState& state : states) add_timers(rep, *state);
    return std::move(run.figures);
}
