// The helpers every stage shares: allocation failures, the block count, the
// clocks and the encoder's own generator.
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tavrim.h"

void allocation_failure(int line, const char* buffer) {
    throw AllocationFailure("tavrim:" + std::to_string(line) + ":allocation for pointer `" + buffer + "' failed\n");
}

// A coarse monotonic clock where the system has one, the standard steady clock
// elsewhere: the walk reads the clock three times per move, and a reading of the
// processor clock is a system call that would cost more than the move it times.
static long long monotonic_ms() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#else
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
}

// Counted from the first reading, so that an int holds any run.
int clock_ms() {
    static const long long epoch = monotonic_ms();
    return static_cast<int>(monotonic_ms() - epoch);
}

double seconds_since(int start) { return (clock_ms() - start) / 1000.0; }

bool cpu_has_avx2() {
#ifdef TAVRIM_AVX2_VARIANTS
    // The feature table may be read before the run-time library's constructor fills it.
    // TAVRIM_NO_AVX2 in the environment keeps to the baseline code, so that it can be
    // tested and compared on any machine.
    static const bool has = [] {
        if (std::getenv("TAVRIM_NO_AVX2")) return false;
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

namespace {

// The generator's step: state -> kRandA state + kRandC (mod 2^32); a draw is bits 16..30.
constexpr uint32_t kRandA = 214013u, kRandC = 2531011u;

int next_rand(uint32_t& state) {
    state = state * kRandA + kRandC;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

// The step that makes `draws` steps at once.
struct RandStep {
    uint32_t a, c;
};
constexpr RandStep steps_of(int draws) {
    RandStep step{1, 0};
    for (int i = 0; i < draws; ++i) step = {step.a * kRandA, step.c * kRandA + kRandC};
    return step;
}

// tavrim_rand_odd runs this many interleaved streams, each as many draws ahead of
// its last state, so that the multiplications do not wait for one another.
constexpr int kRandStreams = 8;

bool odd_state(uint32_t state) { return (state >> 16 & 1) != 0; }

}  // namespace

int Rand::next() { return next_rand(state); }

void Rand::odd(int count, bool* odd) {
    uint32_t at = state;
    int i = 0;
    if (count >= 2 * kRandStreams) {
        constexpr RandStep ahead = steps_of(kRandStreams);
        uint32_t stream[kRandStreams];
        for (; i < kRandStreams; ++i) {
            next_rand(at);
            stream[i] = at;
            odd[i] = odd_state(at);
        }
        for (; i + kRandStreams <= count; i += kRandStreams)
            for (int j = 0; j < kRandStreams; ++j) {
                stream[j] = stream[j] * ahead.a + ahead.c;
                odd[i + j] = odd_state(stream[j]);
            }
        at = stream[kRandStreams - 1];
    }
    for (; i < count; ++i) {
        next_rand(at);
        odd[i] = odd_state(at);
    }
    state = at;
}
