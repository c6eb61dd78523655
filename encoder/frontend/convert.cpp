// The run driver: the steps of the program in order, then inside convert the
// picture preparation, one optimiser call per line block with the first-pass
// table and the post error diffusion beside the blocks, the run report and the
// output stage.
#include <cstdio>
#include <cstdlib>

#include "../cost/cost.h"
#include "../optimiser/optimiser.h"
#include "../output/output.h"
#include "../huge_pages.h"
#include "../prep/prep.h"
#include "../timeline.h"
#include "frontend.h"

namespace {

// The tables that the picture preparation fills, on every thread at once, before
// any block can start. The tables filled beside the blocks stay on small pages,
// which hold no more than the picture's lines.
void advise_preparation_tables() {
    advise_huge_pages(paletteOriginale, sizeof paletteOriginale);
    advise_huge_pages(vecteurinit, sizeof vecteurinit);
}

void prepare_pictures(const unsigned char* bmp, const unsigned char* bmp2) {
    {
        TimelineSpan span("load");
        load_pictures(bmp, bmp2);
    }
    {
        TimelineSpan span("predither");
        predither();
    }
    detect_colour_step();
    TimelineSpan span("count-colours");
    count_colours();
}

// The blocks' report figures in block order. The best totals are added as 64-bit
// integers and converted once, so the sum is exact whatever order the blocks ran
// in. Returns the last block's nbiteration_moindrescarres, which the report prints.
int combine_block_figures(const std::vector<BlockFigures>& figures) {
    long long total = 0;
    for (const BlockFigures& f : figures) {
        total += f.bestdistancemoyenne;
        secouru_nb += f.secouru_nb;
        secouru_nb0 += f.secouru_nb0;
    }
    bestdistancemoyenneall = static_cast<double>(total);
    return figures.empty() ? st->nbiteration_moindrescarres : figures.back().nbiteration_moindrescarres;
}

// PSNR of the first-pass picture against the targets, from each line's squared errors.
double first_pass_psnr(const long long* line_errors) {
    long long sum = 0;
    for (int y = 1; y <= height; ++y) sum += line_errors[y];
    return psnr_db(sum, 3LL * largeur * height);
}

void print_report(int nbiteration_moindrescarres) {
    refresh_duration();
    // The walk keeps its five move timers in clock ticks, the others are in seconds.
    const double timers[] = {timer1 / 1000.0, timer2 / 1000.0, timer3 / 1000.0, timer4 / 1000.0, timer5 / 1000.0,
                             timer6, timer7, timer8, timer9, timer10, timer11};
    for (int i = 0; i < 11; ++i) printf("timer%d %2.8f seconds \n", i + 1, timers[i]);
    printf("mode=%d quality=%d dither=%d nb_loop_fast_init=%d power_quality=%8.8f power_temperature=%d bis_method=%d \n",
           mode->id, opt, dither, nb_loop_fast_init, power_quality, power_temperature, bis_method);
    printf("bestdistancemoyenneall=%8.8f in %2.3f sec nbiteration_moindrescarres=%d \n",
           bestdistancemoyenneall / static_cast<double>(height), duration, nbiteration_moindrescarres);
    printf("saved_nbOK=%d saved_nb0OK=%d saved_nb1OK=%d saved_nb2_9OK=%d saved_nb10OK=%d \n", secouru_nb, secouru_nb0,
           secouru_nb1, secouru_nb2_9, secouru_nb10);
    printf("saved_nbfailed=%d saved_nb0ffailed=%d saved_nb1failed=%d saved_nb2_9failed=%d saved_nb10failed=%d \n",
           secouru_nbf, secouru_nb0f, secouru_nb1f, secouru_nb2_9f, secouru_nb10f);
    if (refine > 0)
        printf("refine=%d first pass %.2f dB -> %.2f dB\n", refine, first_pass_psnr(refine_error_before),
               first_pass_psnr(refine_error_after));
}

}  // namespace

int convert_in_order(const unsigned char* bmp, const unsigned char* bmp2, const std::vector<int>& order) {
    {
        TimelineSpan span("output-buffers");
        advise_preparation_tables();
        allocate_output_buffers();
    }
    {
        TimelineSpan span("prepare");
        prepare_pictures(bmp, bmp2);
    }
    int last_nbiteration;
    {
        TimelineSpan span("blocks");
        last_nbiteration = combine_block_figures(optimise_blocks(order));
    }
    print_report(last_nbiteration);
    TimelineSpan span("write");
    const int rc = write_output();
    if (progress_terminal()) print_run_summary();
    return rc;
}

int convert(const unsigned char* bmp, const unsigned char* bmp2) {
    std::vector<int> order(block_count());
    for (int n = 0; n < block_count(); ++n) order[n] = n;
    return convert_in_order(bmp, bmp2, order);
}

namespace {

int run(int argc, char** argv) {
    TimelineSpan span("run");
    start = clock_ms();
    if (int rc = read_options(argc, argv)) return rc == kOptionsAnswered ? 0 : rc;
    if (int rc = refuse_input_as_output(argv[0])) return rc;
    unsigned char* bmp = nullptr;
    unsigned char* bmp2 = nullptr;
    if (int rc = read_pictures(argv[0], &bmp, &bmp2)) return rc;
    int rc = check_viewer_request(argv[0]);
    if (rc == 0) rc = prepare_output_folder(argv[0]);
    if (rc == 0) {
        // After the reading, which draws nothing, and before the colour-step detection.
        tavrim_srand(seed);
        build_timing_tables();
        rc = setup_line_blocks(argv[0]);
    }
    if (rc == 0) rc = convert(bmp, bmp2);
    std::free(bmp);
    std::free(bmp2);
    return rc;
}

}  // namespace

int run_encoder(int argc, char** argv) {
    timeline_on();
    const int rc = run(argc, argv);
    write_timeline();
    return rc;
}
