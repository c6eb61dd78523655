// The helpers every stage shares: allocation failures, the block count, the
// clocks and the encoder's own generator.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "optimiser_state.h"

void allocation_failure(int line, const char* buffer) {
    std::fprintf(stderr, "%s:%d:allocation for pointer `%s' failed\n", "tavrim", line, buffer);
    std::exit(1);
}

int block_count() {
    int blocks = 0;
    while (reference_line(blocks) < hauteurfinale + hauteursegment) ++blocks;
    return blocks;
}

int clock_ms() {
    return static_cast<int>(static_cast<long long>(std::clock()) * 1000 / CLOCKS_PER_SEC);
}

double seconds_since_start() { return (clock_ms() - start) / 1000.0; }

void refresh_duration() {
    finish = clock_ms();
    duration = (finish - start) / 1000.0;
}

void tavrim_srand(unsigned seed_value) { st->rand_state = seed_value; }

int tavrim_rand() {
    st->rand_state = st->rand_state * 214013u + 2531011u;
    return static_cast<int>((st->rand_state >> 16) & 0x7FFF);
}
