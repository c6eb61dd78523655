/*
 * Binds each variant's loops into a table of function pointers and picks one table by processor.
 */
#include "kernels.h"

#include "../tavrim.h"

// Entries follow the field order of Kernels; fill_plain and fill_phase share a signature, so
// swapping them would still compile.
const Kernels kBaselineKernels = {
    baseline_kernels::line_change, baseline_kernels::take_line,  baseline_kernels::refresh_keys,
    baseline_kernels::fill_plain,  baseline_kernels::fill_phase, baseline_kernels::pair_distances,
};

#ifdef TAVRIM_AVX2_VARIANTS
const Kernels kAvx2Kernels = {
    avx2_kernels::line_change, avx2_kernels::take_line,  avx2_kernels::refresh_keys,
    avx2_kernels::fill_plain,  avx2_kernels::fill_phase, avx2_kernels::pair_distances,
};
#else
const Kernels kAvx2Kernels = kBaselineKernels;
#endif

const Kernels& run_kernels() { return cpu_has_avx2() ? kAvx2Kernels : kBaselineKernels; }
