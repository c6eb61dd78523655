// The cost model's inner loops, each at the baseline instruction set and, where
// the compiler builds them, with AVX2, in one table. A run takes the table of its
// processor (run_kernels); the two give the same results, which a test checks by
// running both on the same states.
#pragma once

#include <cstdint>

struct BlockInputs;
struct OptimiserState;
struct Candidates;   // the distinct codes of a block's global list (distance_kernels.cpp)
struct LineTargets;  // one block line's targets and dither phases (distance_kernels.cpp)
struct PairTable;    // the global list's pairs by channel (distance_pairs.cpp)

struct Kernels {
    // A move of slot s over one block line (evaluation.cpp): the change of the
    // line's total, the move made, and s's keys from its costs.
    int (*line_change)(int s, int first, int end, const int* row, const int* cost, const int* slot, const int* keys);
    void (*take_line)(int s, int first, int end, const int* row, int* cost, int* slot, int* keys, const uint8_t* lane);
    void (*refresh_keys)(int s, int first, int end, const int* row, int* keys, const uint8_t* lane);
    // One block line of the one-palette phase-cost table (distance_kernels.cpp):
    // the plain distance, and the dithered pixpal-1 cell.
    void (*fill_plain)(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt, int j);
    void (*fill_phase)(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt, int j);
    // The pair distances at one target under one of the pair rules
    // (distance_pairs.cpp).
    void (*pair_distances)(const PairTable& p, int rule, int entries, const int* t, int* d);
};

// Each variant's functions, defined beside the code they share.
namespace baseline_kernels {
int line_change(int s, int first, int end, const int* row, const int* cost, const int* slot, const int* keys);
void take_line(int s, int first, int end, const int* row, int* cost, int* slot, int* keys, const uint8_t* lane);
void refresh_keys(int s, int first, int end, const int* row, int* keys, const uint8_t* lane);
void fill_plain(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt, int j);
void fill_phase(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt, int j);
void pair_distances(const PairTable& p, int rule, int entries, const int* t, int* d);
}  // namespace baseline_kernels
namespace avx2_kernels {
int line_change(int s, int first, int end, const int* row, const int* cost, const int* slot, const int* keys);
void take_line(int s, int first, int end, const int* row, int* cost, int* slot, int* keys, const uint8_t* lane);
void refresh_keys(int s, int first, int end, const int* row, int* keys, const uint8_t* lane);
void fill_plain(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt, int j);
void fill_phase(const BlockInputs& in, OptimiserState& o, const Candidates& cand, const LineTargets& lt, int j);
void pair_distances(const PairTable& p, int rule, int entries, const int* t, int* d);
}  // namespace avx2_kernels

extern const Kernels kBaselineKernels;
// Without AVX2 variants (another compiler or processor family) it is the
// baseline table again.
extern const Kernels kAvx2Kernels;
// AVX2 where the processor runs it and the environment has no TAVRIM_NO_AVX2.
const Kernels& run_kernels();
