// --fit in a build without libvips: read_options refuses the option, so no picture
// ever comes here.
#include "frontend.h"

bool fit_available() { return false; }

std::string fit_picture(const std::vector<unsigned char>&, Fit, int, int, unsigned char*) {
    return "this build cannot fit pictures (it was made without libvips)";
}
