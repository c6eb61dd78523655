// Placeholder until this stage is written.
#include "frontend.h"

static int xinc0(int) { return 4; }
const ModeRecord modes[kModeCount] = {{0, 54, 0, xinc0, 320, 200}, {1, 80, 0, xinc0, 320, 200}, {2, 48, 0, xinc0, 320, 200}, {3, 48, 0, xinc0, 416, 229}, {0, 0, 0, xinc0, 320, 20}};
void build_timing_tables() {}
