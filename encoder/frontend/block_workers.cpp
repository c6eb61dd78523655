// The line loop on several threads. Blocks are independent: each reseeds the
// generator, works on its own OptimiserState and writes only its own lines of the
// block record and of the first-pass table. So the workers take the blocks from a
// shared counter, each on a state of its own. One of them at a time follows the
// blocks in block order: it writes their standard-output texts, shows the progress
// line, runs the post error diffusion and builds the bitmaps down to the last line
// whose block, and every block above, is done; so little of it is left when the
// last block ends.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "../timeline.h"
#include "../worker_pool.h"
#include "../cost/cost.h"
#include "../finish/finish.h"
#include "../optimiser/optimiser.h"
#include "../optimiser_state.h"
#include "../output/output.h"
#include "../prep/prep.h"
#include "frontend.h"

namespace {

constexpr unsigned kBlockSeed = 2394;  // every block draws the same numbers in every run

// One line on a terminal's standard error, rewritten as blocks finish; every
// count is shown, also when several blocks finished at once. Only the program's
// one-picture runs show it: the pictures of a batch, several at once, and those of
// the library show none.
struct Progress {
    int start;
    bool shown;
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

// What the workers share. text and figures are indexed by block number: a worker
// writes a block's before it sets done[n], and the follower reads them only once
// it has seen done[n]. The follower's own counters and the progress line are
// touched only by the thread that follows at the time.
struct BlockRun {
    const BlockInputs& in;
    Targets& tgt;  // in.tgt, whose running targets the post error diffusion writes
    Record& rec;
    Diffusion& dif;
    Outputs& outs;  // the bitmaps, built beside the blocks
    Lines& ln;
    const std::vector<int>& order;
    std::vector<std::string> text;
    std::vector<BlockFigures> figures;
    std::unique_ptr<std::atomic<bool>[]> done;
    std::atomic<int> next{0};
    std::atomic<int> finished_nb{0};
    // Requests to follow: whoever raises it from 0 follows until it is back at 0.
    std::atomic<int> follow_requests{0};
    std::mutex timers_lock;
    Progress progress;
    int written = 0;   // blocks whose text is written
    int diffused = 0;  // picture lines diffused

    BlockRun(const BlockInputs& inputs, Targets& targets, Record& record, Diffusion& diffusion, Outputs& outputs,
             Lines& lines, const std::vector<int>& taken)
        : in(inputs), tgt(targets), rec(record), dif(diffusion), outs(outputs), ln(lines), order(taken), text(taken.size()),
          figures(taken.size()), done(new std::atomic<bool>[taken.size()]()),
          progress{inputs.start, inputs.cfg.progress} {
        progress.total = count();
    }
    int count() const { return static_cast<int>(order.size()); }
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

// Writes block n's text with the colour count the block before left in place of
// its marks (a first block's state starts from none).
void write_text(BlockRun& run, int n) {
    const std::string& text = run.text[n];
    const std::string left = std::to_string(n == 0 ? 0 : run.figures[n - 1].colors_unique_nb);
    size_t from = 0;
    for (size_t mark = text.find(kLeftCountMark); mark != std::string::npos; mark = text.find(kLeftCountMark, from)) {
        run.ln.write(text.substr(from, mark - from));
        run.ln.write(left);
        from = mark + 1;
    }
    run.ln.write(text.substr(from));
}

// Last picture line of the first `blocks` blocks, which cover every line from
// the top down to it.
int last_line_of_blocks(const BlockRun& run, int blocks) {
    const int height = run.in.tgt.height;
    if (blocks == run.count()) return height;
    return blocks == 0 ? 0 : std::min(height, run.in.blk.reference_line(blocks - 1) + run.in.blk.hhh_maxus);
}

// Writes the texts of the blocks done in an unbroken run from the first one not
// yet written, diffuses their lines and builds their lines of the bitmaps.
void catch_up(BlockRun& run) {
    while (run.written < run.count() && run.done[run.written].load(std::memory_order_acquire)) {
        write_text(run, run.written);
        std::string().swap(run.text[run.written]);
        ++run.written;
    }
    run.progress.show(run.finished_nb.load(std::memory_order_acquire));
    const int lines = last_line_of_blocks(run, run.written);
    if (lines <= run.diffused) return;
    post_error_diffusion_lines(run.in.cfg, run.tgt, run.in.tim, run.dif, run.diffused + 1, lines);
    build_bitmaps(run.in.cfg, run.in.tim, run.rec, run.dif, run.outs, run.diffused + 1, lines);
    run.diffused = lines;
}

// Called by a worker after each block: one thread follows at a time, and it
// catches up once more for every request made while it was catching up.
void follow(BlockRun& run) {
    if (run.follow_requests.fetch_add(1, std::memory_order_acq_rel) != 0) return;
    int requests = 1;
    do {
        catch_up(run);
        requests = run.follow_requests.fetch_sub(requests, std::memory_order_acq_rel) - requests;
    } while (requests != 0);
}

// Each worker's timers add up over its blocks; the run's timers are their sums.
void add_timers(Report& rep, const OptimiserState& o) {
    for (int i = 0; i < kTimers; ++i) rep.timer[i] += o.timer[i];
}

// Whether a worker that has just taken the block at position `taken` of the
// order leaves the following to others: in the last round every block is
// started as early as it can be, and the workers left without a block follow.
bool leaves_following(const BlockRun& run, int taken, int workers) {
    return taken < run.count() && taken >= run.count() - workers;
}

// One worker of `workers`: blocks from the shared counter on `state`. It takes
// its next block before it follows the ones done.
void work(BlockRun& run, Report& rep, WorkerState& state, int workers) {
    const BlockInputs& in = run.in;
    for (int i = run.next.fetch_add(1); i < run.count();) {
        const int n = run.order[i];
        {
            TimelineSpan span("block", n);
            optimise_block(run, *state, n);
            const int line = in.blk.reference_line(n);
            fill_first_pass_lines(in.tgt, in.tim, run.rec, run.dif, line + in.blk.hhh_minus, line + in.blk.hhh_maxus);
        }
        run.done[n].store(true, std::memory_order_release);
        run.finished_nb.fetch_add(1, std::memory_order_acq_rel);
        i = run.next.fetch_add(1);
        if (!leaves_following(run, i, workers)) follow(run);
    }
    {
        std::lock_guard<std::mutex> hold(run.timers_lock);
        add_timers(rep, *state);
    }
}

}  // namespace

std::vector<BlockFigures> optimise_blocks(const BlockInputs& in, Targets& tgt, Record& rec, Diffusion& dif,
                                          Outputs& outs, Report& rep, Lines& ln, const std::vector<int>& order) {
    BlockRun run(in, tgt, rec, dif, outs, ln, order);
    const int workers = helpful_workers(in.cfg.threads, run.count());
    std::vector<WorkerState> states;
    {
        TimelineSpan span("states");
        for (int w = 0; w < workers; ++w) states.push_back(new_worker_state());
    }
    run_on_workers(workers, [&](int w) { work(run, rep, states[w], workers); });
    // Handing the states' memory back takes the system a while (more so while
    // other threads of the process fault pages in); the run goes on meanwhile.
    run_detached([held = std::make_shared<std::vector<WorkerState>>(std::move(states))] {
        TimelineSpan span("free-states");
        held->clear();
    });
    // Without any block the picture's lines are still to be diffused.
    catch_up(run);
    run.progress.erase();
    return std::move(run.figures);
}
