// Refinement of a block's record under the true weighted colour distance
// 3 dR^2 + 6 dG^2 + dB^2 (--refine), the distance the search then works under too.
// The search draws each slot's colour from the block's candidate lists; here every
// pixel takes its truly nearest visible slot and every slot the colour that suits
// its pixels best, until the true total stops falling: at level 1 the mean of its
// pixels, at 2 also any of the 4096 colours and then, in one pass, the colour of a
// slot whose span shares columns with its own, in exchange for its own; at 3 such
// passes repeat while the total falls.
//
// The work runs on the pixel choice under evaluation (paletteres02 / paletteres12)
// and a copy of the block's targets laid out by line and column (the pixel records
// are column-major); the result becomes the block's record through
// save_block_record.
#include <algorithm>
#include <cstdio>

#include "optimiser.h"
#include "segments.h"

namespace {

constexpr int kNoOtherSlot = kFarDistance;  // a pixel that only slot s can show

// The block's lines inside the picture, the only ones anybody sees: l_first .. l_end-1.
int shown_first(const BlockInputs& in, const OptimiserState& o) { return block_picture_line(in.blk, o, 0) < 1 ? 1 - block_picture_line(in.blk, o, 0) : 0; }
int shown_end(const BlockInputs& in, const OptimiserState& o) {
    const int beyond = block_picture_line(in.blk, o, in.blk.lines() - 1) - in.tgt.height;
    return beyond > 0 ? in.blk.lines() - beyond : in.blk.lines();
}

int slot_distance(OptimiserState& o, int s, const int* target) {
    const int* rgb = o.refine_rgb[s];
    return weighted_error(rgb[0] - target[0], rgb[1] - target[1], rgb[2] - target[2]);
}

// Sum of squared channel errors of each shown line as the working copy shows it.
void measure_lines(const BlockInputs& in, OptimiserState& o, long long* errors) {
    for (int l = shown_first(in, o); l < shown_end(in, o); ++l) {
        long long sum = 0;
        for (int x = 1; x <= in.tim.largeur; ++x)
            for (int c = 0; c < 3; ++c) {
                long long d = o.refine_rgb[o.paletteres02[l][x]][c] - o.refine_target[l][x][c];
                sum += d * d;
            }
        errors[block_picture_line(in.blk, o, l)] = sum;
    }
}

// Targets, pixel slots and palette of the record (slots 0 and 1, which the record
// never writes, are black).
void load_block(const BlockInputs& in, Record& rec, OptimiserState& o) {
    for (int l = 0; l < in.blk.lines(); ++l) {
        const int y = block_picture_line(in.blk, o, l);
        for (int x = 1; x <= in.tim.largeur; ++x) {
            for (int c = 0; c < 3; ++c) o.refine_target[l][x][c] = in.tgt.vecteurinit[x][y][1 + c];
            o.paletteres02[l][x] = rec.palettesaved[y][x].segment;
        }
    }
    o.refine_stamp = 1;
    for (int s = 0; s <= in.tim.limit + 1; ++s) {
        for (int c = 0; c < 3; ++c) o.refine_rgb[s][c] = rec.vecteurfinalsaved[s][o.hhhh][1 + c];
        o.refine_changed[s] = 1;
        o.refine_tried[s] = 0;
    }
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s)
        for (int f = 1; f <= kRecordFields; ++f) o.vecteurfinal[s][f] = rec.vecteurfinalsaved[s][o.hhhh][f];
}

long long shown_total(const BlockInputs& in, OptimiserState& o) {
    long long total = 0;
    for (int l = shown_first(in, o); l < shown_end(in, o); ++l)
        for (int x = 1; x <= in.tim.largeur; ++x) total += o.paletteres12[l][x];
    return total;
}

void push_total(OptimiserState& o, long long total) { o.refine_trail[o.refine_trail_nb++] = total; }

// Slot s takes a colour; a change is stamped, so that the sweeps know which slots'
// surroundings moved since they were last tried.
void set_colour(OptimiserState& o, int s, int r, int g, int b) {
    int* rgb = o.refine_rgb[s];
    if (rgb[0] == r && rgb[1] == g && rgb[2] == b) return;
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
    o.refine_changed[s] = ++o.refine_stamp;
}

// Each pixel of lines l_first .. l_end-1 and columns first .. end-1 takes its
// nearest visible optimised slot, ties to the lower slot, and notes the distance
// of the next nearest one; a column without one keeps the fixed slot it shows.
void assign_pixels(const BlockInputs& in, OptimiserState& o, int l_first, int l_end, int first, int end) {
    for (int l = l_first; l < l_end; ++l)
        for (int x = first; x < end; ++x) {
            const int* target = o.refine_target[l][x];
            int best = kNoOtherSlot + 1, second = kNoOtherSlot, best_slot = o.paletteres02[l][x];
            if (in.tim.paletteactive_idnb[x] == 0) best = slot_distance(o, best_slot, target);
            for (const int* t = in.tim.paletteactive_id[x]; *t >= 0; ++t) {
                const int d = slot_distance(o, *t, target);
                if (d < best) {
                    second = std::min(second, best);
                    best = d;
                    best_slot = *t;
                } else if (d < second) {
                    second = d;
                }
            }
            o.paletteres02[l][x] = best_slot;
            o.paletteres12[l][x] = best;
            o.refine_second[l][x] = second;
        }
}

void assign_shown_pixels(const BlockInputs& in, OptimiserState& o) { assign_pixels(in, o, shown_first(in, o), shown_end(in, o), 1, in.tim.largeur + 1); }

// Level nearest to the mean sum / n on the 0..255 scale, halves up, clamped to 0..15.
int mean_level(const BlockInputs& in, long long sum, long long n) {
    const long long m = in.tgt.nbbitsroundint;
    return clamp_level((2 * sum + n * m) / (2 * n * m));
}

// Every optimised slot takes, channel by channel, the level nearest to the mean of
// its pixels' targets: the distance is separable, so that minimises its total.
// A slot without pixels keeps its colour.
void recolour_slots(const BlockInputs& in, OptimiserState& o) {
    long long sum[kSlotArray][3] = {};
    long long count[kSlotArray] = {};
    for (int l = shown_first(in, o); l < shown_end(in, o); ++l)
        for (int x = 1; x <= in.tim.largeur; ++x) {
            const int s = o.paletteres02[l][x];
            ++count[s];
            for (int c = 0; c < 3; ++c) sum[s][c] += o.refine_target[l][x][c];
        }
    const int m = in.tgt.nbbitsroundint;
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) {
        if (count[s] == 0) continue;
        set_colour(o, s, mean_level(in, sum[s][0], count[s]) * m, mean_level(in, sum[s][1], count[s]) * m,
                   mean_level(in, sum[s][2], count[s]) * m);
    }
}

void rescore_pixels(const BlockInputs& in, OptimiserState& o, int l_first, int l_end) {
    for (int l = l_first; l < l_end; ++l)
        for (int x = 1; x <= in.tim.largeur; ++x)
            o.paletteres12[l][x] = slot_distance(o, o.paletteres02[l][x], o.refine_target[l][x]);
}

// Every pixel takes its nearest slot, as the sweeps and the exchanges need, and
// the total is recorded if that lowered it.
void settle_pixels(const BlockInputs& in, OptimiserState& o) {
    assign_shown_pixels(in, o);
    const long long total = shown_total(in, o);
    if (total < o.refine_trail[o.refine_trail_nb - 1]) push_total(o, total);
}

// Rounds of (a) pixels to their nearest slot, (b) slots to their pixels' mean, while
// the true total falls, at most kRefineRounds of them.
void refine_rounds(const BlockInputs& in, OptimiserState& o) {
    for (int round = 0; round < kRefineRounds; ++round) {
        assign_shown_pixels(in, o);
        recolour_slots(in, o);
        rescore_pixels(in, o, shown_first(in, o), shown_end(in, o));
        const long long total = shown_total(in, o);
        if (total >= o.refine_trail[o.refine_trail_nb - 1]) return;
        push_total(o, total);
    }
}

// The levels of one channel whose error weight * (level - t)^2 on the 0..255
// scale stays below budget: levels first .. end-1, none when first == end. The
// error falls towards t, so they lie around the level nearest to t.
struct LevelRange {
    int first, end;
};

LevelRange levels_within(const BlockInputs& in, int t, int weight, int budget) {
    const int m = in.tgt.nbbitsroundint;
    const auto error = [&](int level) {
        const int d = level * m - t;
        return weight * d * d;
    };
    LevelRange range{clamp_level((t + m / 2) / m), 0};
    if (error(range.first) >= budget) return {0, 0};
    range.end = range.first + 1;
    while (range.first > 0 && error(range.first - 1) < budget) --range.first;
    while (range.end < kLevels && error(range.end) < budget) ++range.end;
    return range;
}

// Adds, for every colour closer to the target than `other`, what the pixel would
// save by taking it. Channel by channel, only the levels that keep the partial
// distance below `other` are visited, in increasing order.
void add_gains(const BlockInputs& in, OptimiserState& o, const int* target, int other) {
    const int m = in.tgt.nbbitsroundint;
    const LevelRange reds = levels_within(in, target[0], kChannelWeight[0], other);
    for (int r = reds.first; r < reds.end; ++r) {
        const int dr = r * m - target[0], er = kChannelWeight[0] * dr * dr;
        const LevelRange greens = levels_within(in, target[1], kChannelWeight[1], other - er);
        for (int g = greens.first; g < greens.end; ++g) {
            const int dg = g * m - target[1], eg = er + kChannelWeight[1] * dg * dg;
            const LevelRange blues = levels_within(in, target[2], kChannelWeight[2], other - eg);
            for (int b = blues.first; b < blues.end; ++b) {
                const int db = b * m - target[2], e = eg + kChannelWeight[2] * db * db;
                const int code = code_of(r, g, b);
                if (o.refine_gain[code] == 0) o.refine_touched[o.refine_touched_nb++] = code;
                o.refine_gain[code] += other - e;
            }
        }
    }
}

// What pixel (l, x), on its nearest slot, costs once slot s no longer shows there:
// the distance of the best visible optimised slot other than s.
int cost_without(const OptimiserState& o, int s, int l, int x) {
    return o.paletteres02[l][x] == s ? o.refine_second[l][x] : o.paletteres12[l][x];
}

int code_of_slot(const BlockInputs& in, OptimiserState& o, int s) {
    const int* rgb = o.refine_rgb[s];
    const int m = in.tgt.nbbitsroundint;
    return code_of(rgb[0] / m, rgb[1] / m, rgb[2] / m);
}

bool spans_share_columns(const BlockInputs& in, int a, int b) {
    return in.tim.span_first(a) < in.tim.span_end(b) && in.tim.span_first(b) < in.tim.span_end(a);
}

// The gains of slot s depend only on the colours of the slots that share a column
// with it, so a sweep tries s again only when one of them (or s itself, through
// the rounds) changed since s was last tried.
bool surroundings_changed(const BlockInputs& in, const OptimiserState& o, int s) {
    for (int t = in.tim.debutlimit; t <= in.tim.limit + 1; ++t)
        if (spans_share_columns(in, t, s) && o.refine_changed[t] > o.refine_tried[s]) return true;
    return false;
}

// Tries every colour for slot s with the pixels of its span choosing again: the
// span's cost under colour c is the sum of the other slots' costs less c's gain, so
// the best colour is the one of the highest gain (the current one on a tie, else the
// first one reached). Returns true when s changed.
bool best_colour_for(const BlockInputs& in, OptimiserState& o, int s) {
    const int first = in.tim.span_first(s), end = in.tim.span_end(s);
    if (end <= first || !surroundings_changed(in, o, s)) return false;
    for (int l = shown_first(in, o); l < shown_end(in, o); ++l)
        for (int x = first; x < end; ++x) add_gains(in, o, o.refine_target[l][x], cost_without(o, s, l, x));
    const int current = code_of_slot(in, o, s);
    int best = current;
    for (int i = 0; i < o.refine_touched_nb; ++i) {
        const int c = o.refine_touched[i];
        if (o.refine_gain[c] > o.refine_gain[best]) best = c;
    }
    for (int i = 0; i < o.refine_touched_nb; ++i) o.refine_gain[o.refine_touched[i]] = 0;
    o.refine_touched_nb = 0;
    if (best != current) {
        const int m = in.tgt.nbbitsroundint;
        set_colour(o, s, code_level(best, 0) * m, code_level(best, 1) * m, code_level(best, 2) * m);
        assign_pixels(in, o, shown_first(in, o), shown_end(in, o), first, end);
    }
    o.refine_tried[s] = o.refine_stamp;
    return best != current;
}

// Sweeps of every optimised slot through the whole grid, each followed by the
// rounds again, until a sweep changes nothing (at most kRefineRounds sweeps).
void refine_sweeps(const BlockInputs& in, OptimiserState& o) {
    for (int sweep = 0; sweep < kRefineRounds; ++sweep) {
        settle_pixels(in, o);
        bool changed = false;
        for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) changed = best_colour_for(in, o, s) || changed;
        if (!changed) return;
        push_total(o, shown_total(in, o));
        refine_rounds(in, o);
    }
}

// The pixels that an exchange leaves on one of its two slots: how many, and their
// targets' sums by channel.
struct SlotPixels {
    long long n = 0;
    long long sum[3] = {};
    void add(const int* target) {
        ++n;
        for (int c = 0; c < 3; ++c) sum[c] += target[c];
    }
};

// Change of the true total when the pixels p, shown in colour rgb, take the colour
// of levels nearest to their mean instead, which it writes to `mean`: by channel,
// n (mean^2 - rgb^2) - 2 sum (mean - rgb), weighted.
long long recolour_change(const BlockInputs& in, const SlotPixels& p, const int* rgb, int* mean) {
    long long change = 0;
    for (int c = 0; c < 3; ++c) {
        mean[c] = p.n == 0 ? rgb[c] : mean_level(in, p.sum[c], p.n) * in.tgt.nbbitsroundint;
        const long long to = mean[c], from = rgb[c];
        change += kChannelWeight[c] * (p.n * (to * to - from * from) - 2 * p.sum[c] * (to - from));
    }
    return change;
}

// An exchange of two slots' colours, each then moved to the mean of the pixels it
// keeps: the colours the slots end with and the change of the true total that
// gives with the pixels where the exchange left them.
struct Exchange {
    long long change;
    int rgb_a[3], rgb_b[3];
};

// The part of an exchange's price from columns first .. end-1, where slot `alone`
// lies without the other slot of the exchange and gives way to its colour
// `shown`: each pixel takes that colour when it is nearer than its best other
// visible slot, and then stays on `alone`, added to `kept`. Returns the change of
// those pixels' costs.
long long alone_change(const BlockInputs& in, const OptimiserState& o, int alone, const int* shown, int first, int end,
                       SlotPixels& kept) {
    long long change = 0;
    for (int l = shown_first(in, o); l < shown_end(in, o); ++l)
        for (int x = first; x < end; ++x) {
            const int* target = o.refine_target[l][x];
            const int d = weighted_error(shown[0] - target[0], shown[1] - target[1], shown[2] - target[2]);
            const int without = cost_without(o, alone, l, x);
            if (d < without) kept.add(target);
            change += std::min(d, without) - o.paletteres12[l][x];
        }
    return change;
}

// Prices the exchange of the colours of slots a and b, whose spans share columns;
// needs every pixel on its nearest slot. Where both spans lie the same two colours
// stay visible and the pixels of a and b only change slot; where one slot lies
// alone its colour gives way to the other's (alone_change). The pixels then left
// on a and b set their means. The true total after the exchange, the pixels
// choosing again, is at most the current one plus `change`.
Exchange price_exchange(const BlockInputs& in, const OptimiserState& o, int a, int b) {
    const int* rgb_a = o.refine_rgb[a];
    const int* rgb_b = o.refine_rgb[b];
    const int fa = in.tim.span_first(a), ea = in.tim.span_end(a), fb = in.tim.span_first(b), eb = in.tim.span_end(b);
    const int both_first = std::max(fa, fb), both_end = std::min(ea, eb);
    SlotPixels on_a, on_b;  // a then shows b's colour, b a's colour
    for (int l = shown_first(in, o); l < shown_end(in, o); ++l)
        for (int x = both_first; x < both_end; ++x) {
            const int slot = o.paletteres02[l][x];
            if (slot == a) on_b.add(o.refine_target[l][x]);
            if (slot == b) on_a.add(o.refine_target[l][x]);
        }
    long long change = fa < fb ? alone_change(in, o, a, rgb_b, fa, fb, on_a) : alone_change(in, o, b, rgb_a, fb, fa, on_b);
    change += ea > eb ? alone_change(in, o, a, rgb_b, eb, ea, on_a) : alone_change(in, o, b, rgb_a, ea, eb, on_b);
    Exchange e;
    e.change = change + recolour_change(in, on_a, rgb_b, e.rgb_a) + recolour_change(in, on_b, rgb_a, e.rgb_b);
    return e;
}

void make_exchange(const BlockInputs& in, OptimiserState& o, int a, int b, const Exchange& e) {
    set_colour(o, a, e.rgb_a[0], e.rgb_a[1], e.rgb_a[2]);
    set_colour(o, b, e.rgb_b[0], e.rgb_b[1], e.rgb_b[2]);
    assign_pixels(in, o, shown_first(in, o), shown_end(in, o), std::min(in.tim.span_first(a), in.tim.span_first(b)),
                  std::max(in.tim.span_end(a), in.tim.span_end(b)));
}

// One pass over the pairs of slots whose spans share columns, keeping each
// exchange of their colours that lowers the true total. Returns true when one was
// kept.
bool exchange_pass(const BlockInputs& in, OptimiserState& o) {
    bool kept = false;
    for (int a = in.tim.debutlimit; a <= in.tim.limit + 1; ++a)
        for (int b = a + 1; b <= in.tim.limit + 1; ++b) {
            if (!spans_share_columns(in, a, b)) continue;
            const Exchange e = price_exchange(in, o, a, b);
            if (e.change >= 0) continue;
            make_exchange(in, o, a, b, e);
            kept = true;
        }
    return kept;
}

// Exchange passes, each that kept an exchange followed by the rounds and the
// sweeps again, while the true total falls, at most `passes` of them.
void refine_exchanges(const BlockInputs& in, OptimiserState& o, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        settle_pixels(in, o);
        if (!exchange_pass(in, o)) return;
        push_total(o, shown_total(in, o));
        refine_rounds(in, o);
        refine_sweeps(in, o);
    }
}

// Global entry of each code of the block's list (0: not in the list).
void index_global_list(const BlockInputs& in, OptimiserState& o) {
    for (int& e : o.refine_entry_of_code) e = 0;
    for (int n = o.unik_colors_segment_nb[in.tim.limit + 2]; n >= 1; --n)
        o.refine_entry_of_code[o.unik_colors_global_id[in.tim.limit + 2][n]] = n;
}

// The refined palette and pixel choice become the block's record; field 12 names
// each colour's entry in the block's global list, 0 when the list does not hold it.
// Lines of the block below the picture take their nearest slots too. The record's
// total is the true one.
void store_record(const BlockInputs& in, Record& rec, OptimiserState& o) {
    assign_pixels(in, o, shown_end(in, o), in.blk.lines(), 1, in.tim.largeur + 1);
    index_global_list(in, o);
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) {
        for (int c = 0; c < 3; ++c) o.vecteurfinal[s][1 + c] = o.refine_rgb[s][c];
        o.vecteurfinal[s][kRecordFields] = o.refine_entry_of_code[code_of_slot(in, o, s)];
    }
    save_block_record(in, rec, o);
    long long total = 0;
    for (int l = 0; l < in.blk.lines(); ++l)
        for (int x = 1; x <= in.tim.largeur; ++x) total += o.paletteres12[l][x];
    o.bestdistancemoyenne = total;
}

void print_trail(const BlockInputs& in, OptimiserState& o) {
    if (in.cfg.verbose != 1) return;
    o.lines.printf("refine y=%d totals", o.hhhh);
    for (int i = 0; i < o.refine_trail_nb; ++i) o.lines.printf(" %lld", o.refine_trail[i]);
    o.lines.printf(" \n");
}

}  // namespace

void refine_block_record(const BlockInputs& in, Record& rec, OptimiserState& o) {
    load_block(in, rec, o);
    measure_lines(in, o, rec.refine_error_before);
    rescore_pixels(in, o, 0, in.blk.lines());
    o.refine_trail_nb = 0;
    push_total(o, shown_total(in, o));
    refine_rounds(in, o);
    // The first exchange pass finds most of what the passes find, at a fraction
    // of their work: level 2 stops after it.
    if (in.cfg.refine >= 2) {
        refine_sweeps(in, o);
        refine_exchanges(in, o, in.cfg.refine == 3 ? kRefineRounds : 1);
    }
    store_record(in, rec, o);
    measure_lines(in, o, rec.refine_error_after);
    print_trail(in, o);
}
