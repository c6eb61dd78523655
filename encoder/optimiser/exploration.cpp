// Local exploration of a block's palette: random single-slot moves with an
// annealing-style acceptance test against the best total, a move budget that
// grows with every improvement, and the block record when the walk improved.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../cost/cost.h"
#include "optimiser.h"

namespace {

constexpr int kMoveLimit = 10000;
constexpr int kFewestMoves = 100;
constexpr int kMostMoves = 180000;
// Dormant cap: an improvement comes at move k <= kMoveLimit, which plans fewer moves.
static_assert(2 * kMoveLimit * (kHighestQuality / 5.0 + 1.2) < kMostMoves);
constexpr double kInvRandMax = 3.051850947599719e-05;  // 1 / 32767
// Below this exp's value is exactly 0 (under half the least subnormal double), so
// the acceptance test skips the call; the draw is made all the same.
constexpr double kExpUnderflow = -746;
// The move timers read the clock on one move in kTimedEvery and count its phases
// that many times: they are printed only, and a reading costs as much as a move.
constexpr int kTimedEvery = 16;

// Starting temperature 2 (-B x 0.02 x 1000 x 10 / ln 0.9) / temperature_ratio for
// a best total B: at temperature_ratio 20000 a trial 2 % worse than B is kept with
// probability 0.9. The factors are applied one by one, left to right; their
// product rounded once would change the last bit of some temperatures.
constexpr double kWorseShare = 0.02;
constexpr double kRatioFactors[] = {1000, 10};
constexpr double kLn09 = -0.10536051565782628;  // ln 0.9

double starting_temperature(long long best, double ratio) {
    double t = -best * kWorseShare;
    for (double f : kRatioFactors) t *= f;
    return 2 * (t / kLn09) / ratio;
}

void print_diag_total(const BlockInputs& in, OptimiserState& o, const char* format, double value) {
    if (in.cfg.verbose == 1 && (o.hhhh == 2 || o.hhhh == 3)) o.lines.printf(format, value);
}

void copy_columns(const Blocks& blk, int (*to)[kEvalColumns], int (*from)[kEvalColumns], int first, int last) {
    if (last < first) return;
    for (int l = 0; l < blk.lines(); ++l)
        std::memcpy(&to[l][first], &from[l][first], sizeof(int) * (last - first + 1));
}

void snapshot_columns(const Blocks& blk, OptimiserState& o, int first, int last) {
    copy_columns(blk, o.palettecurr02, o.paletteres02, first, last);
    copy_columns(blk, o.palettecurr12, o.paletteres12, first, last);
}

void restore_columns(const Blocks& blk, OptimiserState& o, int first, int last) {
    copy_columns(blk, o.paletteres02, o.palettecurr02, first, last);
    copy_columns(blk, o.paletteres12, o.palettecurr12, first, last);
}

// Raises the planned moves after an improvement at move k: 2 k (opt / 5 + 1.2),
// truncated, kept within 100 .. 180000.
void stretch_moves(const BlockInputs& in, OptimiserState& o, int k) {
    int m = static_cast<int>(k * (in.cfg.opt / 5.0 + 1.2) * 2);
    if (m > o.nb_loop_fast) o.nb_loop_fast = m;
    if (o.nb_loop_fast <= kFewestMoves - 1)
        o.nb_loop_fast = kFewestMoves;
    else if (o.nb_loop_fast > kMostMoves)  // never true, see kMostMoves
        o.nb_loop_fast = kMostMoves;
}

// The walk: the current state differs from the snapshot (the best palette of
// the call) at most in columns dirty_first .. dirty_last.
struct Walk {
    double temperature;
    long long current_total;
    long long snapshot_total;
    int dirty_first;
    int dirty_last;
    // The slots of the moves that stayed since the snapshot, each once.
    int kept[kSlotArray];
    int kept_nb;
    bool slot_kept[kSlotArray];
    bool improved;

    void keep(const Timing& tim, int s) {
        if (tim.span_end(s) > tim.span_first(s)) {
            if (tim.span_first(s) < dirty_first) dirty_first = tim.span_first(s);
            if (tim.span_end(s) - 1 > dirty_last) dirty_last = tim.span_end(s) - 1;
        }
        if (slot_kept[s]) return;
        slot_kept[s] = true;
        kept[kept_nb++] = s;
    }
    void clean(const Timing& tim) {
        dirty_first = tim.largeur + 1;
        dirty_last = 0;
        for (int i = 0; i < kept_nb; ++i) slot_kept[kept[i]] = false;
        kept_nb = 0;
    }
};

// Steps before the moves: both evaluations of the starting palette, the snapshot
// and the starting temperature.
Walk start_walk(const BlockInputs& in, OptimiserState& o) {
    o.nbiteration_moindrescarres2 = o.nbiteration_moindrescarres;
    // The working palette keeps doubled global indices.
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) set_working_slot(o, s, 2 * o.vecteurfinal[s][12]);
    long long span_total = 0;
    for (int l = 0; l < in.blk.lines(); ++l) span_total += assign_spans(in, o, l, o.vecteurfinal12);
    print_diag_total(in, o, "debug init distancemoyenne=%8.8f \n", static_cast<double>(span_total));

    o.distancemoyenne = evaluate_palette(in, o, o.vecteurfinal12);
    fill_visible_keys(in, o);
    o.distancemoyennea = 0;
    snapshot_columns(in.blk, o, 1, in.tim.largeur);
    print_diag_total(in, o, "debug init3 distancemoyenne=%8.8f \n", 0.0);

    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) o.vecteurfinaltmp[s] = o.vecteurfinal12[s];
    Walk w{};
    w.temperature = starting_temperature(o.bestdistancemoyenne, o.temperature_ratio);
    w.current_total = w.snapshot_total = o.distancemoyenne;
    w.clean(in.tim);
    return w;
}

// Draws the moved slot and its new candidate (a slot without entries keeps its own).
int draw_move(const BlockInputs& in, OptimiserState& o, int& s) {
    s = o.rand.next() % in.tim.limit + 2;
    int nb = o.unik_colors_segment_nb[s];
    int n = nb > 0 ? o.unik_colors_id_segmenttotal[s][1 + o.rand.next() % nb] : o.vecteurfinal12[s] / 2;
    set_working_slot(o, s, 2 * n);
    return n;
}

void keep_improvement(const BlockInputs& in, OptimiserState& o, Walk& w, int k) {
    o.nbiteration_moindrescarres2 = 2 * o.nbtry_init;
    stretch_moves(in, o, k);
    if (in.cfg.verbose == 1) {
        o.lines.printf("nb_loop_fast=%d k=%d \n", o.nb_loop_fast, k);
        o.lines.printf("meilleure local fast %2.4f , distancemoyenne2=%8.8f bestdistancemoyenne=%8.8f "
               "temperature_ratio=%2.4f, nbiteration_moindrescarres2=%d k=%d nb_loop_fast=%d, "
               "nbtry_init=%d secouru=%d \n",
               o.temperature_ratio, static_cast<double>(o.distancemoyennea), static_cast<double>(o.bestdistancemoyenne),
               o.temperature_ratio, o.nbiteration_moindrescarres2, k, o.nb_loop_fast, o.nbtry_init, 0);
    }
    std::memcpy(o.vecteurfinaltmp, o.vecteurfinal12, sizeof(int) * (in.tim.limit + 2));
    snapshot_columns(in.blk, o, w.dirty_first, w.dirty_last);
    w.clean(in.tim);
    w.snapshot_total = o.distancemoyennea;
    o.bestdistancemoyenne = o.distancemoyennea;
    ++o.secouru_nb;
    ++o.secouru_nb0;
    w.improved = true;
}

// The test is against the best total; a worse trial may stay current.
bool accepted(OptimiserState& o, Walk& w) {
    const double exponent = -(o.distancemoyennea - o.bestdistancemoyenne) / w.temperature;
    double p = exponent < kExpUnderflow ? 0.0 : std::exp(exponent);
    w.temperature *= o.temperaturedec;
    double u = o.rand.next() * kInvRandMax;
    return p > u;
}

// The move of slot s stays: its trial becomes the current state.
void take_trial(const BlockInputs& in, OptimiserState& o, Walk& w, int s) {
    keep_move(in, o, s);
    w.keep(in.tim, s);
    w.current_total = o.distancemoyennea;
}

// A rejected trial never reached the current state: only the moves kept since
// the snapshot (their slots and the dirty columns) and the moved slot's choice go
// back. Unless a kept move moved it, the moved slot's keys are still the snapshot's.
void restore_snapshot(const BlockInputs& in, OptimiserState& o, Walk& w, int s) {
    if (!w.slot_kept[s]) set_working_slot(o, s, o.vecteurfinaltmp[s]);
    for (int i = 0; i < w.kept_nb; ++i) restore_working_slot(in, o, w.kept[i], o.vecteurfinaltmp[w.kept[i]]);
    restore_columns(in.blk, o, w.dirty_first, w.dirty_last);
    w.clean(in.tim);
    w.current_total = w.snapshot_total;
}

// Times the phases of the sampled moves, each from the end of the one before.
struct MoveTimer {
    bool on = false;
    int mark = 0;

    void start(int k) {
        on = k % kTimedEvery == 0;
        if (on) mark = clock_ms();
    }
    // Adds the ticks since the mark, for kTimedEvery moves, to a move timer.
    void lap(double& timer) {
        if (!on) return;
        const int now = clock_ms();
        timer += static_cast<double>(now - mark) * kTimedEvery;
        mark = now;
    }
};

// One move; the timer adds its phases to the move timers when it is sampled.
void make_move(const BlockInputs& in, OptimiserState& o, Walk& w, int k, MoveTimer& timer) {
    int s;
    const int n = draw_move(in, o, s);
    timer.lap(o.timer[0]);

    o.distancemoyennea = w.current_total + try_move(in, o, s, n);
    timer.lap(o.timer[1]);
    print_diag_total(in, o, "debug optimisation dist_a=0.00000000 dist_b=0.00000000 distancemoyennea=%8.8f \n",
                     static_cast<double>(o.distancemoyennea));

    if (o.distancemoyennea < o.bestdistancemoyenne) {
        take_trial(in, o, w, s);
        keep_improvement(in, o, w, k);
        timer.lap(o.timer[3]);
        return;
    }
    const bool keep = accepted(o, w);
    timer.lap(o.timer[4]);
    if (keep) {
        take_trial(in, o, w, s);
        return;
    }
    restore_snapshot(in, o, w, s);
    timer.lap(o.timer[2]);
}

// The block's record: the palette in vecteurfinaltmp (also in field 12 by now)
// and the current pixel choice.
void save_record(const BlockInputs& in, Record& rec, OptimiserState& o) {
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) set_slot_colours(in, o, s, o.vecteurfinaltmp[s]);
    if (in.cfg.verbose == 1)
        o.lines.printf("saved y=%d bestdistancemoyenne=%8.8f distancemoyenne=8.8f \n", o.hhhh,
               static_cast<double>(o.bestdistancemoyenne));
    save_block_record(in, rec, o);
}

// Writes back the best palette of the call and, when it improved on the start,
// evaluates it again and records it.
void finish_walk(const BlockInputs& in, Record& rec, OptimiserState& o, const Walk& w) {
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) {
        o.vecteurfinaltmp[s] /= 2;
        o.vecteurfinal[s][12] = o.vecteurfinaltmp[s];
    }
    o.nbiteration_moindrescarres = o.nbiteration_moindrescarres2;
    if (!w.improved) return;
    int doubled[kSlotArray] = {};
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) doubled[s] = 2 * o.vecteurfinaltmp[s];
    o.distancemoyenne = evaluate_palette(in, o, doubled);
    print_diag_total(in, o, "debug record saved dist_a=0.00000000 dist_b=0.00000000 distancemoyenne=%8.8f \n",
                     static_cast<double>(o.distancemoyenne));
    save_record(in, rec, o);
}

}  // namespace

void exploration_locale_fast(const BlockInputs& in, Record& rec, OptimiserState& o) {
    const int started = clock_ms();
    o.duration = seconds_since(in.start);
    if (in.cfg.verbose == 1)
        o.lines.printf("exploration_locale_fast nb_loop_fast=%d nbiteration_moindrescarres=%d nbtry_init=%d "
               "temperature_ratio=%2.3f temperaturedec=%2.4f %2.3f seconds \n",
               o.nb_loop_fast, o.nbiteration_moindrescarres, o.nbtry_init, o.temperature_ratio, o.temperaturedec,
               o.duration);
    Walk w = start_walk(in, o);
    // nb_loop_fast is read again before every move: improvements raise it.
    MoveTimer timer;
    for (int k = 1; k <= o.nb_loop_fast + 1 && k <= kMoveLimit; ++k) {
        timer.start(k);
        make_move(in, o, w, k, timer);
    }
    const int finishing = clock_ms();
    finish_walk(in, rec, o, w);
    o.timer[5] += (clock_ms() - finishing) / 1000.0;
    o.timer[7] += (clock_ms() - started) / 1000.0;
}
