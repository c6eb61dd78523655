// One picture's run driver: its set-up, then inside convert the picture
// preparation, one optimiser call per line block with the first-pass
// table and the post error diffusion beside the blocks, the run report and the
// output stage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../cost/cost.h"
#include "../optimiser/optimiser.h"
#include "../output/output.h"
#include "../prep/prep.h"
#include "../timeline.h"
#include "../worker_pool.h"
#include "frontend.h"

namespace {

void prepare_pictures(const Settings& cfg, Targets& tgt, const Timing& tim, ColourStats& stats, Lines& ln,
                      const unsigned char* bmp, const unsigned char* bmp2) {
    {
        TimelineSpan span("load");
        load_pictures(cfg, tgt, tim, ln, bmp, bmp2);
    }
    {
        TimelineSpan span("predither");
        predither(cfg, tgt, tim, ln);
    }
    detect_colour_step(cfg, tgt, tim);
    TimelineSpan span("count-colours");
    count_colours(cfg, tgt, tim, stats, ln);
}

// The blocks' report figures in block order. The best totals are added as 64-bit
// integers and converted once, so the sum is exact whatever order the blocks ran
// in. Returns the last block's nbiteration_moindrescarres, which the report prints.
int combine_block_figures(Report& rep, const std::vector<BlockFigures>& figures) {
    long long total = 0;
    for (const BlockFigures& f : figures) {
        total += f.bestdistancemoyenne;
        rep.secouru_nb += f.secouru_nb;
        rep.secouru_nb0 += f.secouru_nb0;
    }
    rep.bestdistancemoyenneall = static_cast<double>(total);
    return figures.empty() ? kFirstIterations : figures.back().nbiteration_moindrescarres;
}

// PSNR of the first-pass picture against the targets, from each line's squared errors.
double first_pass_psnr(const Targets& tgt, const Timing& tim, const long long* line_errors) {
    long long sum = 0;
    for (int y = 1; y <= tgt.height; ++y) sum += line_errors[y];
    return psnr_db(sum, 3LL * tim.largeur * tgt.height);
}

void print_report(const Settings& cfg, const Tuning& tune, const Targets& tgt, const Timing& tim, const Record& rec,
                  Report& rep, Lines& ln, int nbiteration_moindrescarres) {
    rep.finish = clock_ms();
    rep.duration = (rep.finish - rep.start) / 1000.0;
    // The walk keeps its five move timers in clock ticks, the others are in seconds.
    constexpr int kTickTimers = 5;
    for (int i = 0; i < kTimers; ++i)
        ln.printf("timer%d %2.8f seconds \n", i + 1, i < kTickTimers ? rep.timer[i] / 1000.0 : rep.timer[i]);
    ln.printf("mode=%d quality=%d dither=%d nb_loop_fast_init=%d power_quality=%8.8f power_temperature=%d bis_method=%d \n",
           cfg.mode->id, cfg.opt, cfg.dither, tune.nb_loop_fast_init, tune.power_quality, tune.power_temperature, tgt.bis_method);
    ln.printf("bestdistancemoyenneall=%8.8f in %2.3f sec nbiteration_moindrescarres=%d \n",
           rep.bestdistancemoyenneall / static_cast<double>(tgt.height), rep.duration, nbiteration_moindrescarres);
    ln.printf("saved_nbOK=%d saved_nb0OK=%d saved_nb1OK=%d saved_nb2_9OK=%d saved_nb10OK=%d \n", rep.secouru_nb, rep.secouru_nb0,
           rep.secouru_nb1, rep.secouru_nb2_9, rep.secouru_nb10);
    ln.printf("saved_nbfailed=%d saved_nb0ffailed=%d saved_nb1failed=%d saved_nb2_9failed=%d saved_nb10failed=%d \n",
           rep.secouru_nbf, rep.secouru_nb0f, rep.secouru_nb1f, rep.secouru_nb2_9f, rep.secouru_nb10f);
    if (cfg.refine > 0)
        ln.printf("refine=%d first pass %.2f dB -> %.2f dB\n", cfg.refine, first_pass_psnr(tgt, tim, rec.refine_error_before),
                  first_pass_psnr(tgt, tim, rec.refine_error_after));
}

}  // namespace

void work_run(Run& run, Outputs& outs, const unsigned char* bmp, const unsigned char* bmp2,
              const std::vector<int>& order) {
    const Settings& cfg = run.settings;
    Targets& tgt = *run.targets;
    const Timing& tim = *run.timing;
    {
        TimelineSpan span("output-buffers");
        allocate_output_buffers(cfg, tgt, tim, outs);
    }
    {
        TimelineSpan span("prepare");
        prepare_pictures(cfg, tgt, tim, *run.stats, run.lines, bmp, bmp2);
    }
    int last_nbiteration;
    {
        TimelineSpan span("blocks");
        const BlockInputs in{cfg, run.tuning, tgt, tim, run.blocks, *run.stats, run.report.start};
        last_nbiteration = combine_block_figures(
            run.report, optimise_blocks(in, tgt, *run.record, *run.diffusion, outs, run.report, run.lines, order));
    }
    print_report(cfg, run.tuning, tgt, tim, *run.record, run.report, run.lines, last_nbiteration);
}

int write_run(Run& run, Outputs& outs) {
    TimelineSpan span("write");
    return write_output(run.settings, *run.targets, *run.timing, run.blocks, *run.record, *run.diffusion, run.report,
                        outs, run.lines, run.errors);
}

void summarise_run(const Run& run, const Outputs& outs) {
    if (progress_terminal())
        print_run_summary(run.settings, *run.targets, *run.timing, *run.record, *run.diffusion, outs);
}

int convert_in_order(Run& run, Outputs& outs, const unsigned char* bmp, const unsigned char* bmp2,
                     const std::vector<int>& order) {
    work_run(run, outs, bmp, bmp2, order);
    const int rc = write_run(run, outs);
    summarise_run(run, outs);
    return rc;
}

std::vector<int> blocks_in_order(const Blocks& blk) {
    std::vector<int> order(blk.count());
    for (int n = 0; n < blk.count(); ++n) order[n] = n;
    return order;
}

int convert(Run& run, Outputs& outs, const unsigned char* bmp, const unsigned char* bmp2) {
    return convert_in_order(run, outs, bmp, bmp2, blocks_in_order(run.blocks));
}

int set_up_run(Run& run, Outputs& outs, PictureBuffers& pictures) {
    const Settings& cfg = run.settings;
    Targets& tgt = *run.targets;
    Errors& err = run.errors;
    if (const std::string why = input_as_output_refusal(cfg, outs); !why.empty()) return err.about(cfg.arg, why.c_str());
    // The timing tables depend on the options alone: a pool thread builds them,
    // faulting their pages in, while the pictures are read.
    Started tables(cfg.threads, [&] {
        TimelineSpan span("timing-tables");
        build_timing_tables(cfg, *run.timing);
    });
    {
        TimelineSpan span("read");
        if (int rc = read_pictures(cfg, tgt, run.lines, err, &pictures.bmp, &pictures.bmp2)) return rc;
    }
    if (const char* why = viewer_refusal(cfg, tgt)) return err.about(cfg.arg, why);
    if (int rc = prepare_output_folder(cfg, err)) return rc;
    const int rc = setup_line_blocks(cfg, tgt, run.blocks, run.lines, err);
    tables.finish();
    return rc;
}
