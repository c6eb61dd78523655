// Placeholder until this stage is written.
#include "frontend.h"

int setup_line_blocks(const char*) { return 0; }
