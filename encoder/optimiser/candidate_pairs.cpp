// Placeholder until this stage is written.
#include "optimiser.h"

void build_candidate_pairs() {}
