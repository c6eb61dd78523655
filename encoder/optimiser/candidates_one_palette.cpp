// Placeholder until this stage is written.
#include "optimiser.h"

void build_candidates_one_palette() {}
