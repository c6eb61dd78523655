// Optimisation of one block of lines: candidates and costs, a random start
// palette, its evaluation as the block's first record, then the local exploration.
#include <cstdio>

#include "../cost/cost.h"
#include "optimiser.h"
#include "segments.h"

namespace {

constexpr long long kHighestTotal = kNoRecord - 1;  // a total never reads as "no record"

void print_slot_choices(const BlockInputs& in, OptimiserState& o) {
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) o.lines.printf("%d=%d ", s, o.vecteurfinal[s][12]);
}

// The palette mode picks the builder. The pair builder prints the step 1e line itself, so mode 3
// is left out of the print here.
void build_candidates(const BlockInputs& in, OptimiserState& o) {
    if (in.cfg.pixpal == 1 || in.cfg.pixpal == 2) build_candidates_one_palette(in, o);
    if (in.cfg.pixpal == 3) build_candidate_pairs(in, o);
    if (in.cfg.verbose == 1 && in.cfg.pixpal != 3) o.lines.puts("debug step 1e ");
}

// Rows 0 and 1 of vecteurfinal are written, if at all, by this block's pair
// builder, which has run by now: the copies never hold an earlier block's values.
void start_block(const BlockInputs& in, OptimiserState& o) {
    o.vecteurfinalold[0][12] = o.vecteurfinal[0][12];
    o.vecteurfinalold[1][12] = o.vecteurfinal[1][12];
    o.nb_loop_fast_init2 = in.tune.nb_loop_fast_init;
    o.bestdistancemoyenne = kNoRecord;
    o.nbtry_init = 0;
    o.nbiteration_moindrescarres = 3;
    o.nbiteration_moindrescarres2 = 3;
}

void print_try_counters(const BlockInputs& in, OptimiserState& o) {
    if (in.cfg.verbose != 1) return;
    o.duration = seconds_since(in.start);
    o.lines.printf("time1 y=%d %2.3f seconds \n", o.hhhh, o.duration);
    o.lines.printf("nbtry_init=%d , nbiteration_moindrescarres=%d \n", o.nbtry_init, o.nbiteration_moindrescarres);
}

// Each slot takes one entry of its own list, one rand() call per slot in
// increasing order; a slot without entries draws nothing and keeps index 0.
void draw_random_palette(const BlockInputs& in, OptimiserState& o) {
    if (in.tim.limit >= 1) {
        for (int s = 2; s <= in.tim.limit + 1; ++s) {
            int n = o.unik_colors_segment_nb[s];
            if (n <= 0) {
                o.vecteurfinal[s][12] = 0;
                continue;
            }
            // Entries count from 1, so the remainder is moved up by one: a draw of 13 among 5
            // entries gives 13 % 5 + 1 = 4.
            int k = o.rand.next() % n + 1;
            if (k > n) k = n;
            // With pairs the stored value is the entry's index in the global list, not its pair
            // code.
            o.vecteurfinal[s][12] = o.unik_colors_id_segmenttotal[s][k];
        }
    }
    if (in.cfg.verbose == 1) {
        o.lines.printf("d1da vecteurfinal[0][12]=%d vecteurfinalold[0][12]=%d \n", o.vecteurfinal[0][12], o.vecteurfinalold[0][12]);
        o.lines.printf("d1da vecteurfinal[1][12]=%d vecteurfinalold[1][12]=%d \n", o.vecteurfinal[1][12], o.vecteurfinalold[1][12]);
    }
}

// Assigns the pixels of each block line with the drawn choices and sums the distances into the
// block's total. assign_spans takes the choices doubled, so candidate 7 goes in as 14; slots
// outside debutlimit .. limit + 1 stay 0.
void evaluate_random_palette(const BlockInputs& in, OptimiserState& o) {
    int doubled[kSlotArray] = {};
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) doubled[s] = 2 * o.vecteurfinal[s][12];
    o.distancemoyenne = 0;
    o.distancemoyennea = 0;
    for_each_block_line(in, o, [&] { o.distancemoyenne += assign_spans(in, o, o.hhh4, doubled); });
    // Has to come before store_first_record, which copies the fields of vecteurfinal into the
    // record.
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) set_slot_colours(in, o, s, o.vecteurfinal[s][12]);
}

// The first evaluation becomes the record without a comparison, since the block has none yet. The
// totals are then summed again pixel by pixel, once from the record and once from the evaluation's
// own arrays.
void store_first_record(const BlockInputs& in, Record& rec, OptimiserState& o) {
    if (o.distancemoyenne > kHighestTotal) {
        o.distancemoyenne = kHighestTotal;
        o.distancemoyennea = kHighestTotal;
    }
    if (in.cfg.verbose == 1) {
        o.duration = seconds_since(in.start);
        o.lines.printf("time2 y=%d %2.3f seconds \n", o.hhhh, o.duration);
    }
    o.bestdistancemoyenne = o.distancemoyenne;
    if (in.cfg.verbose == 1)
        o.lines.printf("y=%d INIT %d a record : bestdistancemoyenne=%lld, distancemoyenne=%lld, distancemoyennea=%lld, "
               "nbiteration_moindrescarres2=%d \n",
               o.hhhh, o.nbtry_init, o.bestdistancemoyenne, o.distancemoyenne, o.distancemoyennea,
               o.nbiteration_moindrescarres2);
    long long saved = 0, current = 0;
    for_each_block_line(in, o, [&] {
        // Saved before the sums below, which read this line back from the record.
        save_block_line(in, rec, o, o.hhh4);
        // Reads the reference line's record, which the lines before it do not hold yet.
        if (in.cfg.verbose == 1)
            for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s)
                o.lines.printf("vecteurfinalsaved(%d,%d):%d ", s, o.hhh3, rec.vecteurfinalsaved[s][o.hhhh][2]);
        // Column 0 is saved with the line but not counted. The record is indexed by picture line
        // (hhh3), the evaluation's arrays by block line (hhh4).
        for (int x = 1; x <= in.tim.largeur; ++x) {
            saved += rec.palettesaved[o.hhh3][x].distance;
            current += o.paletteres12[o.hhh4][x];
        }
    });
    // bestdistancemoyenne keeps the total of the evaluation, lowered if it was too high, while
    // distancemoyenne becomes the sum read back; explore works with the ratio of the two.
    o.distancemoyenne = saved;
    o.distancemoyennea = current;
}

// A record of total 0 cannot be improved and is not explored.
void explore(const BlockInputs& in, Record& rec, OptimiserState& o) {
    // The time shown is the one read for the time2 line; the clock is not read again in between.
    if (in.cfg.verbose == 1) o.lines.printf("time3 y=%d nbtry_init=%d %2.3f seconds \n", o.hhhh, o.nbtry_init, o.duration);
    o.exploration_local_todo = 0;
    // The test also keeps the division away from 0. When both totals agree, say 5000 and 5000, the
    // result is 1.00001; a read-back sum of 0 gives 0 and ends the step below.
    if (o.bestdistancemoyenne >= 1)
        o.exploration_local_todo = o.distancemoyenne * 1.00001 / static_cast<double>(o.bestdistancemoyenne);
    if (o.bestdistancemoyenne < 1 || !(o.exploration_local_todo > 0)) return;
    o.temperaturedec = in.tune.power_quality;
    o.temperature_ratio = static_cast<double>(in.tune.power_temperature);
    if (in.cfg.verbose == 1) {
        o.lines.printf("bestdistancemoyenne=%8.8f exploration_local_todo=%2.8f \n", static_cast<double>(o.bestdistancemoyenne),
               o.exploration_local_todo);
        o.lines.printf("init ");
        print_slot_choices(in, o);
    }
    // Takes the loop count that start_block copied from the tuning for this block.
    o.nb_loop_fast = o.nb_loop_fast_init2;
    exploration_locale_fast(in, rec, o);
}

// The five lines carry the same two totals, as they stand after exploration and refinement; just
// the step name differs.
void print_saved_steps(const BlockInputs& in, OptimiserState& o) {
    if (in.cfg.verbose != 1) return;
    static const char* const steps[] = {"step1", "step1b", "step2a", "step2", "step2b"};
    for (const char* step : steps)
        o.lines.printf("saved %s y=%d bestdistancemoyenne=%8.8f distancemoyenne=%8.8f \n", step, o.hhhh,
               static_cast<double>(o.bestdistancemoyenne), static_cast<double>(o.distancemoyenne));
    o.duration = seconds_since(in.start);
    o.lines.printf("time5 y=%d %2.3f seconds \n", o.hhhh, o.duration);
}

}  // namespace

// The order matters: the draw picks from the lists build_candidates makes, the evaluation fills
// the line arrays that store_first_record copies, and exploration and refinement start from that
// record. The result is 0 in every case; what was found is left in rec and o.
int annealVek(const BlockInputs& in, Record& rec, OptimiserState& o) {
    o.duration = seconds_since(in.start);
    if (in.cfg.verbose == 1) o.lines.printf("time0 ty=%d  %2.3f seconds \n", o.hhhh, o.duration);
    build_candidates(in, o);
    start_block(in, o);
    print_try_counters(in, o);
    // Set after the first counters are printed, so those show 0 and the first record's line shows
    // 1.
    o.nbtry_init = 1;
    draw_random_palette(in, o);
    evaluate_random_palette(in, o);
    store_first_record(in, rec, o);
    explore(in, rec, o);
    // Depends on the refine setting alone, so it also runs for a block that explore left at once
    // because its total was 0.
    if (in.cfg.refine > 0) refine_block_record(in, rec, o);
    // Copied before print_try_counters runs again, so that its second output shows the current
    // count.
    o.nbiteration_moindrescarres = o.nbiteration_moindrescarres2;
    if (in.cfg.verbose == 1) {
        o.duration = seconds_since(in.start);
        o.lines.printf("time4 y=%d nbtry_init=%d %2.3f seconds \n", o.hhhh, o.nbtry_init, o.duration);
    }
    print_try_counters(in, o);
    print_saved_steps(in, o);
    return 0;
}
