// The program's run: the options, then one picture's set-up and conversion, or
// with --batch every picture's; kept apart from the driver of one picture, which
// the batch itself calls.
#include <memory>
#include <string>

#include "../timeline.h"
#include "../worker_pool.h"
#include "frontend.h"

int encode_run(Run& run, Outputs& outs, int argc, char** argv) {
    TimelineSpan span("run");
    run.report.start = clock_ms();
    // The options' own lines (--help, --version, the verbose options line) belong
    // to the run, or with --batch to each picture's run.
    std::string options_text;
    Lines options_lines{&options_text};
    run.errors.program = argc > 0 ? argv[0] : "tavrim";
    const int rc = read_options(run.settings, run.tuning, options_lines, run.errors, argc, argv);
    // The pool's threads start while the pictures are read and checked.
    if (rc == 0) start_workers(run.settings.threads);
    if (rc == 0 && run.settings.batch) return encode_batch(run, options_text, argc, argv);
    run.lines.write(options_text);
    if (rc) return rc == kOptionsAnswered ? 0 : rc;
    run.settings.progress = progress_terminal();
    auto pictures = std::make_shared<PictureBuffers>();
    {
        TimelineSpan span("set-up");
        if (int set_up = set_up_run(run, outs, *pictures)) return set_up;
    }
    const int converted = convert(run, outs, pictures->bmp, pictures->bmp2);
    // The pictures go back on a pool thread too, away from the run's end.
    run_detached([pictures = std::move(pictures)]() mutable { pictures.reset(); });
    return converted;
}

int run_encoder(int argc, char** argv, const std::function<void(const std::string&)>& show_errors) {
    timeline_on();
    auto run = std::make_shared<Run>();
    run->errors.show = show_errors;
    auto outs = std::make_shared<Outputs>();
    const int rc = encode_run(*run, *outs, argc, argv);
    write_timeline();
    // Handing the run's tables back takes the system some milliseconds, while
    // the pool's threads live, in which the caller could do nothing else: a
    // pool thread hands them back, and a process that ends meanwhile leaves
    // what is left of them to the system's release of the whole process, which
    // costs less than doing it table by table.
    run_detached([run = std::move(run), outs = std::move(outs)]() mutable {
        run.reset();
        outs.reset();
    });
    return rc;
}
