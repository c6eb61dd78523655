// --batch FILE...: every file encoded with the same options in one process, each
// picture on a run of its own, several at once on the worker pool when threads
// are free: the threads of --threads (or of the machine) go to as many pictures
// at once, and what is left over of them to each picture's blocks. A picture's standard-output lines are kept and printed together, in
// argument order after one line naming its file, as soon as every picture before
// it is done; its messages go to the standard error as they come.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../worker_pool.h"
#include "frontend.h"

namespace {

// The argument lists of the pictures: the program, the options before --batch,
// then one file.
struct Batch {
    std::vector<char*> options;  // argv[0], the options and the threads of one picture
    std::string picture_threads;
    std::vector<char*> files;
    std::vector<std::string> text;
    std::vector<int> codes;
    std::unique_ptr<std::atomic<bool>[]> done;
    std::atomic<int> next{0};
    std::mutex printing;
    int printed = 0;  // pictures whose lines are out
};

// The arguments of picture n's run.
std::vector<char*> picture_arguments(const Batch& b, int n) {
    std::vector<char*> argv = b.options;
    static char end_of_options[] = "--";
    if (b.files[n][0] == '-') argv.push_back(end_of_options);  // a file name, not an option
    argv.push_back(b.files[n]);
    return argv;
}

int encode_picture(Batch& b, int n) {
    std::vector<char*> argv = picture_arguments(b, n);
    Run run;
    run.lines.kept = &b.text[n];
    Outputs outs;
    return encode_run(run, outs, static_cast<int>(argv.size()), argv.data());
}

// Prints the lines of the pictures done in an unbroken run from the first one not
// yet printed.
void print_done(Batch& b) {
    std::lock_guard<std::mutex> hold(b.printing);
    for (; b.printed < static_cast<int>(b.files.size()) && b.done[b.printed].load(std::memory_order_acquire); ++b.printed) {
        std::printf("== %s\n", b.files[b.printed]);
        std::fwrite(b.text[b.printed].data(), 1, b.text[b.printed].size(), stdout);
        std::string().swap(b.text[b.printed]);
    }
    std::fflush(stdout);
}

}  // namespace

int batch_position(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return 0;
        if (std::strcmp(argv[i], kBatchOption) == 0) return i;
    }
    return 0;
}

int run_batch(int argc, char** argv, int at) {
    Batch b;
    b.options.assign(argv, argv + at);
    b.files.assign(argv + at + 1, argv + argc);
    const int n = static_cast<int>(b.files.size());
    if (n == 0) return usage(argv[0]);
    // The options are read once before anything runs, so that an option the
    // pictures cannot take (or --help) is answered once.
    int at_once = 1, threads = 1;
    {
        std::vector<char*> first = picture_arguments(b, 0);
        Settings cfg;
        Tuning tune;
        std::string unused;  // --verbose's line, printed by each picture
        Lines ln{&unused};
        if (int rc = read_options(cfg, tune, ln, static_cast<int>(first.size()), first.data()))
            return rc == kOptionsAnswered ? 0 : rc;
        threads = cfg.threads;
        at_once = std::min(n, threads);
    }
    // A later --threads= overrides the given one; the files never depend on it.
    b.picture_threads = "--threads=" + std::to_string(std::max(1, threads / at_once));
    b.options.push_back(b.picture_threads.data());
    b.text.resize(n);
    b.codes.assign(n, 1);
    b.done.reset(new std::atomic<bool>[n]());
    run_on_workers(at_once, [&](int) {
        for (int i = b.next.fetch_add(1); i < n; i = b.next.fetch_add(1)) {
            b.codes[i] = encode_picture(b, i);
            b.done[i].store(true, std::memory_order_release);
            print_done(b);
        }
    });
    int failed = 0;
    for (int i = 0; i < n; ++i)
        if (b.codes[i] != 0) ++failed;
    if (failed > 0) std::fprintf(stderr, "%s: %d of %d pictures failed\n", argv[0], failed, n);
    return failed > 0 ? 1 : 0;
}
