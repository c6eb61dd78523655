// Evaluations of a block's palette from the phase-cost table: a slot-by-slot
// assignment over the visible spans, a column-by-column evaluation, and the
// change of the total when one slot takes another candidate.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cost.h"
#include "kernels.h"
#ifdef TAVRIM_AVX2_VARIANTS
#include <immintrin.h>
#endif

namespace {

long long line_total(const BlockInputs& in, OptimiserState& o, int l) {
    long long total = 0;
    for (int x = 1; x <= in.tim.largeur; ++x) total += o.paletteres12[l][x];
    return total;
}

// Columns where no optimised slot is visible show slot 0 at no cost.
void clear_uncovered(const BlockInputs& in, OptimiserState& o, int l) {
    for (int x = 1; x <= in.tim.largeur; ++x) {
        if (in.tim.paletteactive_idnb[x] > 0) continue;
        o.paletteres02[l][x] = 0;
        o.paletteres12[l][x] = 0;
    }
}

// Costs lie in 0 .. kMostCell (a pair's mixture error and both own errors in
// full), so the change of a line from a move, a sum of fewer than kColumns
// differences of costs, fits an int.
constexpr long long kMostCell = 10LL * 510 * 510 + 2 * 10LL * 255 * 255;
static_assert(kMostCell * kColumns < (1LL << 31));

// A slot's cost and the slot in one int, so that the smallest key is the cheapest
// slot, ties to the lower one. kNoKey fills a pixel's lanes past its last visible
// slot; its slot bits match no slot.
constexpr int kSlotMask = (1 << kKeySlotBits) - 1;
constexpr int kNoKey = 0x7fffffff;
static_assert(kSlotArray <= kSlotMask && (kMostCell << kKeySlotBits) < kNoKey);
inline int slot_key(int cost, int s) { return cost << kKeySlotBits | s; }

// The cheapest of a pixel's keys once slot s's key is `moved`, in four
// independent minima.
TAVRIM_ALWAYS_INLINE int cheapest_key(const int* keys, int s, int moved) {
    int best[4] = {kNoKey, kNoKey, kNoKey, kNoKey};
    for (int k = 0; k < kVisibleSlots; k += 4)
        for (int j = 0; j < 4; ++j) {
            const int key = (keys[k + j] & kSlotMask) == s ? moved : keys[k + j];
            best[j] = key < best[j] ? key : best[j];
        }
    return std::min(std::min(best[0], best[1]), std::min(best[2], best[3]));
}

#ifdef TAVRIM_AVX2_VARIANTS
// The same with AVX2: the sixteen lanes in two registers.
TAVRIM_TARGET_AVX2 inline int cheapest_key_avx2(const int* keys, int s, int moved) {
    static_assert(kVisibleSlots == 16);
    const __m256i mask = _mm256_set1_epi32(kSlotMask), slot = _mm256_set1_epi32(s), key = _mm256_set1_epi32(moved);
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys + 8));
    a = _mm256_blendv_epi8(a, key, _mm256_cmpeq_epi32(_mm256_and_si256(a, mask), slot));
    b = _mm256_blendv_epi8(b, key, _mm256_cmpeq_epi32(_mm256_and_si256(b, mask), slot));
    const __m256i m = _mm256_min_epi32(a, b);
    __m128i h = _mm_min_epi32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
    h = _mm_min_epi32(h, _mm_shuffle_epi32(h, 0x4e));
    h = _mm_min_epi32(h, _mm_shuffle_epi32(h, 0xb1));
    return _mm_cvtsi128_si32(h);
}
#endif

// The span pass of a move of slot s over one block line, columns first .. end-1:
// strictly below the old cost s takes the pixel (a pixel that used s keeps it);
// losing[x] = 1 marks a pixel that used s and loses it. Written with masks and
// unaliased pointers so that the loop vectorises. Returns the change of the line's
// total from the taken pixels; *losing_nb counts the marked ones.
TAVRIM_ALWAYS_INLINE int take_cheaper_pass(int s, int first, int end, const int* __restrict row,
                                           const int* __restrict cost, const int* __restrict slot,
                                           uint8_t* __restrict losing, int* losing_nb) {
    int delta = 0;
    int lost = 0;
    for (int x = first; x < end; ++x) {
        const int c = row[x], old = cost[x];
        const int lower = -static_cast<int>(c < old);
        delta += (c - old) & lower;
        const int lose = (slot[x] == s) & ~lower;
        losing[x] = static_cast<uint8_t>(lose);
        lost += lose;
    }
    *losing_nb = lost;
    return delta;
}

// The offset of the first marked byte of eight flags read as one word.
inline int first_marked(uint64_t w) {
    const int bit = std::countr_zero(w) / 8;
    return std::endian::native == std::endian::little ? bit : 7 - bit;
}

}  // namespace

namespace baseline_kernels {

// The change of one block line's total if slot s took the costs `row`: the span
// pass, then each pixel that loses s takes its cheapest visible slot from its keys.
int line_change(int s, int first, int end, const int* row, const int* cost, const int* slot, const int* keys) {
    uint8_t losing[kEvalColumns + 8];
    int losing_nb;
    int delta = take_cheaper_pass(s, first, end, row, cost, slot, losing, &losing_nb);
    if (losing_nb == 0) return delta;
    std::memset(losing + end, 0, 8);
    // The marked columns, eight flags at a time.
    for (int x8 = first, left = losing_nb; left > 0; x8 += 8) {
        uint64_t w;
        std::memcpy(&w, losing + x8, sizeof w);
        for (; w != 0; w &= w - 1, --left) {
            const int x = x8 + first_marked(w);
            delta += (cheapest_key(keys + x * kVisibleSlots, s, slot_key(row[x], s)) >> kKeySlotBits) - cost[x];
        }
    }
    return delta;
}

// The same choices as line_change, made: the pixel choice of the line takes them,
// and s's keys its costs `row` (lane[x]: s's lane at column x).
void take_line(int s, int first, int end, const int* row, int* cost, int* slot, int* keys, const uint8_t* lane) {
    for (int x = first; x < end; ++x) {
        const int key = slot_key(row[x], s);
        if (row[x] < cost[x]) {
            cost[x] = row[x];
            slot[x] = s;
        } else if (slot[x] == s) {
            const int best = cheapest_key(keys + x * kVisibleSlots, s, key);
            cost[x] = best >> kKeySlotBits;
            slot[x] = best & kSlotMask;
        }
        keys[x * kVisibleSlots + lane[x]] = key;
    }
}

// Slot s's keys from its costs `row` over its span on one block line.
void refresh_keys(int s, int first, int end, const int* row, int* keys, const uint8_t* lane) {
    for (int x = first; x < end; ++x) keys[x * kVisibleSlots + lane[x]] = slot_key(row[x], s);
}

}  // namespace baseline_kernels

#ifdef TAVRIM_AVX2_VARIANTS
namespace {

// The same three with AVX2, eight columns at a time; lanes past the span load and
// store nothing. In such a lane the loaded cost and slot are 0, which neither
// takes s nor (s > 0) loses it.
TAVRIM_TARGET_AVX2 inline __m256i lanes_before(int left) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Stores the lanes before `left` (their mask `in`): a masked store is slow, so only
// the span's last eight columns use one.
TAVRIM_TARGET_AVX2 inline void store_lanes(int* to, int left, __m256i in, __m256i v) {
    if (left >= 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
    else
        _mm256_maskstore_epi32(to, in, v);
}

// The pixels of eight columns from x: `lower` marks those s takes, the mask's
// bits those that lose s.
struct Lanes {
    __m256i in, c, old, was, lower;
    unsigned losing;
};

TAVRIM_TARGET_AVX2 inline Lanes load_lanes(int s, int x, int end, const int* row, const int* cost, const int* slot) {
    Lanes v;
    v.in = lanes_before(end - x);
    v.c = _mm256_maskload_epi32(row + x, v.in);
    v.old = _mm256_maskload_epi32(cost + x, v.in);
    v.was = _mm256_maskload_epi32(slot + x, v.in);
    v.lower = _mm256_cmpgt_epi32(v.old, v.c);
    const __m256i lose = _mm256_andnot_si256(v.lower, _mm256_cmpeq_epi32(v.was, _mm256_set1_epi32(s)));
    v.losing = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lose)));
    return v;
}

// Slot s's keys of the costs c at the columns from x before `end`: the keys and
// their cells (column x + i, lane lane[x + i]) are worked out eight at a time, and
// only the stores are one by one.
TAVRIM_TARGET_AVX2 inline void store_keys(int s, int x, int end, __m256i c, int* keys, const uint8_t* lane) {
    static_assert(kVisibleSlots == 16);
    int key[8], cell[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(key),
                        _mm256_or_si256(_mm256_slli_epi32(c, kKeySlotBits), _mm256_set1_epi32(s)));
    uint64_t lanes8;
    std::memcpy(&lanes8, lane + x, sizeof lanes8);
    const __m256i columns = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cell),
                        _mm256_add_epi32(_mm256_slli_epi32(columns, 4),  // times kVisibleSlots
                                         _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(lanes8)))));
    if (end - x >= 8) {
        for (int i = 0; i < 8; ++i) keys[cell[i]] = key[i];
    } else {
        for (int i = 0; i < end - x; ++i) keys[cell[i]] = key[i];
    }
}

// The set lanes of each 8-bit mask, in order, one per byte: left-packs the columns
// that lose the moved slot without a branch per group of eight.
constexpr std::array<uint64_t, 256> kPackedLanes = [] {
    std::array<uint64_t, 256> packed{};
    for (unsigned m = 0; m < 256; ++m)
        for (int lane = 0, n = 0; lane < 8; ++lane)
            if (m >> lane & 1) packed[m] |= static_cast<uint64_t>(lane) << (8 * n++);
    return packed;
}();

}  // namespace

namespace avx2_kernels {

TAVRIM_TARGET_AVX2 int line_change(int s, int first, int end, const int* row, const int* cost, const int* slot,
                                   const int* keys) {
    __m256i taken = _mm256_setzero_si256();
    int losing[kEvalColumns + 8];
    int losing_nb = 0;
    for (int x = first; x < end; x += 8) {
        const Lanes v = load_lanes(s, x, end, row, cost, slot);
        taken = _mm256_add_epi32(taken, _mm256_and_si256(_mm256_sub_epi32(v.c, v.old), v.lower));
        const __m128i lanes = _mm_cvtsi64_si128(static_cast<long long>(kPackedLanes[v.losing]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(losing + losing_nb),
                            _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_cvtepu8_epi32(lanes)));
        losing_nb += std::popcount(v.losing);
    }
    int delta = 0;
    for (int i = 0; i < losing_nb; ++i) {
        const int x = losing[i];
        delta += (cheapest_key_avx2(keys + x * kVisibleSlots, s, slot_key(row[x], s)) >> kKeySlotBits) - cost[x];
    }
    __m128i h = _mm_add_epi32(_mm256_castsi256_si128(taken), _mm256_extracti128_si256(taken, 1));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0x4e));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, 0xb1));
    return delta + _mm_cvtsi128_si32(h);
}

TAVRIM_TARGET_AVX2 void take_line(int s, int first, int end, const int* row, int* cost, int* slot, int* keys,
                                  const uint8_t* lane) {
    const __m256i vs = _mm256_set1_epi32(s);
    for (int x = first; x < end; x += 8) {
        const Lanes v = load_lanes(s, x, end, row, cost, slot);
        store_lanes(cost + x, end - x, v.in, _mm256_blendv_epi8(v.old, v.c, v.lower));
        store_lanes(slot + x, end - x, v.in, _mm256_blendv_epi8(v.was, vs, v.lower));
        for (unsigned m = v.losing; m != 0; m &= m - 1) {
            const int xi = x + std::countr_zero(m);
            const int best = cheapest_key_avx2(keys + xi * kVisibleSlots, s, slot_key(row[xi], s));
            cost[xi] = best >> kKeySlotBits;
            slot[xi] = best & kSlotMask;
        }
        store_keys(s, x, end, v.c, keys, lane);
    }
}

TAVRIM_TARGET_AVX2 void refresh_keys(int s, int first, int end, const int* row, int* keys, const uint8_t* lane) {
    for (int x = first; x < end; x += 8)
        store_keys(s, x, end, _mm256_maskload_epi32(row + x, lanes_before(end - x)), keys, lane);
}

}  // namespace avx2_kernels
#endif

namespace {

// Slot s's keys over its span, from its working candidate, on every block line.
void refresh_slot_keys(const BlockInputs& in, OptimiserState& o, int s) {
    for (int l = 0; l < in.blk.lines(); ++l)
        in.kernels->refresh_keys(s, in.tim.span_first(s), in.tim.span_end(s), o.hl2_line(l) + o.working_cell[s], o.visible_keys[l],
                          o.visible_lane[s]);
}

}  // namespace

// A pixel shows s only inside s's span, and each pixel's choice depends on its
// own costs alone, so one pass over the span both lets the pixels that used s
// choose again and lets the others take s when it is now strictly cheaper.
long long try_move(const BlockInputs& in, OptimiserState& o, int s, int n) {
    const int first = in.tim.span_first(s), end = in.tim.span_end(s);
    long long delta = 0;
    for (int l = 0; l < in.blk.lines(); ++l)
        delta += in.kernels->line_change(s, first, end, o.hl2_row(l, n), o.paletteres12[l], o.paletteres02[l],
                                  o.visible_keys[l]);
    return delta;
}

void keep_move(const BlockInputs& in, OptimiserState& o, int s) {
    const int first = in.tim.span_first(s), end = in.tim.span_end(s);
    for (int l = 0; l < in.blk.lines(); ++l)
        in.kernels->take_line(s, first, end, o.hl2_line(l) + o.working_cell[s], o.paletteres12[l], o.paletteres02[l],
                       o.visible_keys[l], o.visible_lane[s]);
}

void restore_working_slot(const BlockInputs& in, OptimiserState& o, int s, int doubled) {
    set_working_slot(o, s, doubled);
    refresh_slot_keys(in, o, s);
}

void fill_visible_keys(const BlockInputs& in, OptimiserState& o) {
    for (int x = 1; x <= in.tim.largeur; ++x)
        for (int k = 0; k < in.tim.paletteactive_idnb[x]; ++k)
            o.visible_lane[in.tim.paletteactive_id[x][k]][x] = static_cast<uint8_t>(k);
    for (int l = 0; l < in.blk.lines(); ++l) {
        const int* line = o.hl2_line(l);
        for (int x = 1; x <= in.tim.largeur; ++x) {
            int* keys = o.visible_keys[l] + x * kVisibleSlots;
            const int nb = in.tim.paletteactive_idnb[x];
            for (int k = 0; k < kVisibleSlots; ++k) {
                const int t = in.tim.paletteactive_id[x][k];
                keys[k] = k < nb ? slot_key(line[o.working_cell[t] + x], t) : kNoKey;
            }
        }
    }
}

long long assign_spans(const BlockInputs& in, OptimiserState& o, int l, const int* doubled) {
    for (int x = 1; x <= in.tim.largeur; ++x) o.bestdist_i2[l][x] = kFarDistance;
    clear_uncovered(in, o, l);
    for (int s = in.tim.debutlimit; s <= in.tim.limit + 1; ++s) {
        if (in.cfg.verbose == 1) o.lines.printf("%d=%d ", s, doubled[s] / 2);
        const int* row = o.hl2_row(l, doubled[s] >> 1);
        for (int x = in.tim.span_first(s); x < in.tim.span_end(s); ++x) {
            int d = row[x];
            if (d < o.bestdist_i2[l][x]) {
                o.bestdist_i2[l][x] = d;
                o.paletteres02[l][x] = s;
                o.paletteres12[l][x] = d;
            }
        }
    }
    return line_total(in, o, l);
}

long long evaluate_palette(const BlockInputs& in, OptimiserState& o, const int* doubled) {
    long long total = 0;
    for (int l = 0; l < in.blk.lines(); ++l) {
        clear_uncovered(in, o, l);
        for (int x = 1; x <= in.tim.largeur; ++x) {
            int best = kNoRecord;
            for (const int* s = in.tim.paletteactive_id[x]; *s >= 0; ++s) {
                int c = o.hl2(l, doubled[*s] >> 1, x);
                if (c < best) {
                    best = c;
                    o.paletteres02[l][x] = *s;
                    o.paletteres12[l][x] = c;
                }
            }
        }
        total += line_total(in, o, l);
    }
    return total;
}
