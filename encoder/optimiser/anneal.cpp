// Optimisation of one block of lines: candidates and costs, a random start
// palette, its evaluation as the block's first record, then the local exploration.
#include <cstdio>

#include "../worker_output.h"
#include "../cost/cost.h"
#include "optimiser.h"
#include "segments.h"

namespace {

constexpr long long kHighestTotal = kNoRecord - 1;  // a total never reads as "no record"

void print_slot_choices() {
    for (int s = debutlimit; s <= limit + 1; ++s) worker_printf("%d=%d ", s, st->vecteurfinal[s][12]);
}

void build_candidates() {
    if (pixpal == 1 || pixpal == 2) build_candidates_one_palette();
    if (pixpal == 3) build_candidate_pairs();
    if (verbose == 1 && pixpal != 3) worker_puts("debug step 1e ");
}

// Rows 0 and 1 of vecteurfinal are written, if at all, by this block's pair
// builder, which has run by now: the copies never hold an earlier block's values.
void start_block() {
    OptimiserState& o = *st;
    o.vecteurfinalold[0][12] = o.vecteurfinal[0][12];
    o.vecteurfinalold[1][12] = o.vecteurfinal[1][12];
    o.nb_loop_fast_init2 = nb_loop_fast_init;
    o.bestdistancemoyenne = kNoRecord;
    o.nbtry_init = 0;
    o.nbiteration_moindrescarres = 3;
    o.nbiteration_moindrescarres2 = 3;
}

void print_try_counters() {
    if (verbose != 1) return;
    st->duration = seconds_since_start();
    worker_printf("time1 y=%d %2.3f seconds \n", st->hhhh, st->duration);
    worker_printf("nbtry_init=%d , nbiteration_moindrescarres=%d \n", st->nbtry_init, st->nbiteration_moindrescarres);
}

// Each slot takes one entry of its own list, one rand() call per slot in
// increasing order; a slot without entries draws nothing and keeps index 0.
void draw_random_palette() {
    OptimiserState& o = *st;
    if (limit >= 1) {
        for (int s = 2; s <= limit + 1; ++s) {
            int n = o.unik_colors_segment_nb[s];
            if (n <= 0) {
                o.vecteurfinal[s][12] = 0;
                continue;
            }
            int k = tavrim_rand() % n + 1;
            if (k > n) k = n;
            o.vecteurfinal[s][12] = o.unik_colors_id_segmenttotal[s][k];
        }
    }
    if (verbose == 1) {
        worker_printf("d1da vecteurfinal[0][12]=%d vecteurfinalold[0][12]=%d \n", o.vecteurfinal[0][12], o.vecteurfinalold[0][12]);
        worker_printf("d1da vecteurfinal[1][12]=%d vecteurfinalold[1][12]=%d \n", o.vecteurfinal[1][12], o.vecteurfinalold[1][12]);
    }
}

void evaluate_random_palette() {
    OptimiserState& o = *st;
    int doubled[kSlotArray] = {};
    for (int s = debutlimit; s <= limit + 1; ++s) doubled[s] = 2 * o.vecteurfinal[s][12];
    o.distancemoyenne = 0;
    o.distancemoyennea = 0;
    for_each_block_line([&] { o.distancemoyenne += assign_spans(o.hhh4, doubled); });
    for (int s = debutlimit; s <= limit + 1; ++s) set_slot_colours(s, o.vecteurfinal[s][12]);
}

void store_first_record() {
    OptimiserState& o = *st;
    if (o.distancemoyenne > kHighestTotal) {
        o.distancemoyenne = kHighestTotal;
        o.distancemoyennea = kHighestTotal;
    }
    if (verbose == 1) {
        o.duration = seconds_since_start();
        worker_printf("time2 y=%d %2.3f seconds \n", o.hhhh, o.duration);
    }
    o.bestdistancemoyenne = o.distancemoyenne;
    if (verbose == 1)
        worker_printf("y=%d INIT %d a record : bestdistancemoyenne=%lld, distancemoyenne=%lld, distancemoyennea=%lld, "
               "nbiteration_moindrescarres2=%d \n",
               o.hhhh, o.nbtry_init, o.bestdistancemoyenne, o.distancemoyenne, o.distancemoyennea,
               o.nbiteration_moindrescarres2);
    long long saved = 0, current = 0;
    for_each_block_line([&] {
        save_block_line(o.hhh4);
        // Reads the reference line's record, which the lines before it do not hold yet.
        if (verbose == 1)
            for (int s = debutlimit; s <= limit + 1; ++s)
                worker_printf("vecteurfinalsaved(%d,%d):%d ", s, o.hhh3, vecteurfinalsaved[s][o.hhhh][2]);
        for (int x = 1; x <= largeur; ++x) {
            saved += palettesaved[x][o.hhh3].distance;
            current += o.paletteres12[o.hhh4][x];
        }
    });
    o.distancemoyenne = saved;
    o.distancemoyennea = current;
}

// A record of total 0 cannot be improved and is not explored.
void explore() {
    OptimiserState& o = *st;
    if (verbose == 1) worker_printf("time3 y=%d nbtry_init=%d %2.3f seconds \n", o.hhhh, o.nbtry_init, o.duration);
    o.exploration_local_todo = 0;
    if (o.bestdistancemoyenne >= 1)
        o.exploration_local_todo = o.distancemoyenne * 1.00001 / static_cast<double>(o.bestdistancemoyenne);
    if (o.bestdistancemoyenne < 1 || !(o.exploration_local_todo > 0)) return;
    o.temperaturedec = power_quality;
    o.temperature_ratio = static_cast<double>(power_temperature);
    if (verbose == 1) {
        worker_printf("bestdistancemoyenne=%8.8f exploration_local_todo=%2.8f \n", static_cast<double>(o.bestdistancemoyenne),
               o.exploration_local_todo);
        worker_printf("init ");
        print_slot_choices();
    }
    o.nb_loop_fast = o.nb_loop_fast_init2;
    exploration_locale_fast();
}

void print_saved_steps() {
    if (verbose != 1) return;
    static const char* const steps[] = {"step1", "step1b", "step2a", "step2", "step2b"};
    for (const char* step : steps)
        worker_printf("saved %s y=%d bestdistancemoyenne=%8.8f distancemoyenne=%8.8f \n", step, st->hhhh,
               static_cast<double>(st->bestdistancemoyenne), static_cast<double>(st->distancemoyenne));
    st->duration = seconds_since_start();
    worker_printf("time5 y=%d %2.3f seconds \n", st->hhhh, st->duration);
}

}  // namespace

int annealVek() {
    OptimiserState& o = *st;
    o.duration = seconds_since_start();
    if (verbose == 1) worker_printf("time0 ty=%d  %2.3f seconds \n", o.hhhh, o.duration);
    build_candidates();
    start_block();
    print_try_counters();
    o.nbtry_init = 1;
    draw_random_palette();
    evaluate_random_palette();
    store_first_record();
    explore();
    if (refine > 0) refine_block_record();
    o.nbiteration_moindrescarres = o.nbiteration_moindrescarres2;
    if (verbose == 1) {
        o.duration = seconds_since_start();
        worker_printf("time4 y=%d nbtry_init=%d %2.3f seconds \n", o.hhhh, o.nbtry_init, o.duration);
    }
    print_try_counters();
    print_saved_steps();
    return 0;
}
