// --batch: the pictures of one command line, each on a run of its own (its Run and
// Outputs), so that its files are those of a separate run with the same options.
//
// The pictures go in rounds of as many as the threads can work on at once. A
// round's pictures are set up one after the other in argument order on the calling
// thread, so their error lines come out in that order; then worked on at once on
// the worker pool, where a thread whose picture is done joins the line blocks of
// the others still going; then written one after the other in argument order on
// the calling thread, the one thread that writes files (the ending signals are held
// off there, process.h). Nothing a picture writes or prints depends on the round
// it is in or on the threads: only the time does.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "../process.h"
#include "../timeline.h"
#include "../worker_pool.h"
#include "frontend.h"

namespace {

struct Picture {
    Run run;
    Outputs outs;
    PictureBuffers pictures;
    std::string text;  // its standard-output lines
    int rc = 0;
    bool set_up = false;  // its setup succeeded: what fails later is reported when it is written
    bool out_of_memory = false;
};

// The one line on a failed picture, after the lines saying why.
void report_failure(const Picture& p, Errors& err) {
    err.about(p.run.settings.arg, p.out_of_memory ? "failed: not enough memory" : "failed");
}

// The key under which two names of one file meet: the name with its links and
// dots resolved as far as the file system has it (an output not yet written
// resolves through its folder).
std::string file_key(const char* name) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
    if (ec) return name;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute.string() : resolved.string();
}

// The files the pictures set up so far will write, with the picture of each. A
// picture that would write the file of an earlier one (the same name from two
// folders with --outdir, a name given twice), or that reads an earlier one's
// output as its input, is refused: one after the other, separate runs would lose
// a picture's file or read another's output.
class BatchFiles {
public:
    // Returns 0 after noting the picture's files, or the exit code 1 after one line
    // in err naming the picture.
    int claim(const Settings& cfg, Outputs& outs, Errors& err) {
        build_output_names(cfg, outs);
        const auto input = writers_.find(file_key(cfg.arg));
        if (input != writers_.end())
            return err.about(cfg.arg, ("is an output file of " + input->second + ", earlier in the batch").c_str());
        const std::vector<const char*> names = output_files(cfg, outs);
        for (const char* name : names) {
            const auto earlier = writers_.find(file_key(name));
            if (earlier != writers_.end())
                return err.about(cfg.arg, (std::string("would write ") + name + ", which " + earlier->second +
                                           ", earlier in the batch, writes").c_str());
        }
        for (const char* name : names) writers_.emplace(file_key(name), cfg.arg);
        return 0;
    }

private:
    std::map<std::string, std::string> writers_;
};

// Runs a step of a picture's that may run out of memory, which fails the picture.
// The files it was writing remove their temporary files as the exception leaves them.
template <typename Step>
void guarded(Picture& p, const Step& step) {
    try {
        step();
    } catch (const std::bad_alloc&) {
        p.rc = 1;
        p.out_of_memory = true;
    }
}

// Sets up the picture; its error lines, if any, go to the batch's at once.
std::unique_ptr<Picture> set_up_picture(Run& options, const std::string& options_text, const char* file,
                                        BatchFiles& files) {
    auto p = std::make_unique<Picture>();
    Run& run = p->run;
    run.errors.program = options.errors.program;
    run.report.start = clock_ms();
    run.settings = options.settings;
    run.settings.arg = file;
    run.tuning = options.tuning;
    p->text = options_text;
    run.lines.kept = &p->text;
    guarded(*p, [&] {
        p->rc = files.claim(run.settings, p->outs, run.errors);
        if (p->rc == 0) p->rc = set_up_run(run, p->outs, p->pictures);
    });
    p->set_up = p->rc == 0;
    options.errors.add(run.errors.take());
    if (!p->set_up) report_failure(*p, options.errors);
    return p;
}

void work_on(Picture& p, int number) {
    if (p.rc != 0) return;
    TimelineSpan span("picture", number);
    guarded(p, [&] { work_run(p.run, p.outs, p.pictures.bmp, p.pictures.bmp2, blocks_in_order(p.run.blocks)); });
}

// Writes the picture's files, then its error lines of the writing, its
// standard-output lines after the line naming it and on a terminal its summary.
// Returns whether it failed.
bool finish(Picture& p, int number, int count, Run& options) {
    if (p.rc == 0) guarded(p, [&] { p.rc = write_run(p.run, p.outs); });
    options.errors.add(p.run.errors.take());
    options.lines.printf("picture %d of %d: %s\n", number + 1, count, p.run.settings.arg);
    options.lines.write(p.text);
    if (p.set_up && !p.out_of_memory) guarded(p, [&] { summarise_run(p.run, p.outs); });
    if (p.set_up && p.rc != 0) report_failure(p, options.errors);
    return p.rc != 0;
}

}  // namespace

int encode_batch(Run& options, const std::string& options_text, int argc, char** argv) {
    const int first_file = options.settings.batch;
    const int count = argc - first_file;
    const int at_once = helpful_workers(options.settings.threads, count);
    BatchFiles files;
    bool failed = false;
    for (int first = 0; first < count; first += at_once) {
        const int round = std::min(at_once, count - first);
        std::vector<std::unique_ptr<Picture>> pictures;
        for (int k = 0; k < round; ++k)
            pictures.push_back(set_up_picture(options, options_text, argv[first_file + first + k], files));
        run_on_workers(round, [&](int k) { work_on(*pictures[k], first + k); });
        for (int k = 0; k < round; ++k) failed |= finish(*pictures[k], first + k, count, options);
        // Handing the runs' memory back takes the system a while (each picture some
        // milliseconds); the next round, or the end of the process, goes on meanwhile.
        run_detached([held = std::make_shared<std::vector<std::unique_ptr<Picture>>>(std::move(pictures))] {
            TimelineSpan span("free-pictures");
            held->clear();
        });
    }
    return failed ? 1 : 0;
}
