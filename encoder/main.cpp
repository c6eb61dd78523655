// tavrim: encodes a 24-bit BMP into a hicolor picture for the Atari ST/STE.
#include <cstdio>
#include <new>

#include "frontend/frontend.h"
#include "process.h"

int main(int argc, char** argv) {
    guard_process();
    const char* program = argc > 0 ? argv[0] : "tavrim";
    int rc = 1;
    try {
        rc = run_encoder(argc, argv);
    } catch (const std::bad_alloc&) {
        // A tight address-space limit: a buffer of the standard library could not grow.
        remove_tracked_temporaries();
        std::fprintf(stderr, "%s: not enough memory\n", program);
    }
    return standard_output_lost(program) ? 1 : rc;
}
