// Placeholder until this stage is written.
#include "optimiser.h"

int annealVek() { return 0; }
