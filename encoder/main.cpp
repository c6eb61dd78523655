// tavrim: encodes a 24-bit BMP into a hicolor picture for the Atari ST/STE.
#include "tavrim/encoder.h"

int main(int argc, char** argv) { return tavrim::command_line(argc, argv); }
