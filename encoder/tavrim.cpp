// tavrim: encodes a 24-bit BMP into a hicolor picture for the Atari ST/STE.
#include <cstdio>
#include <cstdlib>

#include "frontend/frontend.h"

int main(int argc, char** argv) {
    start = clock_ms();
    if (int rc = read_options(argc, argv)) return rc;
    unsigned char* bmp = nullptr;
    unsigned char* bmp2 = nullptr;
    if (int rc = read_pictures(argv[0], &bmp, &bmp2)) return rc;
    build_timing_tables();
    if (int rc = setup_line_blocks(argv[0])) {
        std::free(bmp);
        std::free(bmp2);
        return rc;
    }
    convert(bmp, bmp2, mode);
    std::free(bmp);
    return 0;
}
