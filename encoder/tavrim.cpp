// tavrim: encodes a 24-bit BMP into a hicolor picture for the Atari ST/STE.
#include "frontend/frontend.h"

int main(int argc, char** argv) { return run_encoder(argc, argv); }
