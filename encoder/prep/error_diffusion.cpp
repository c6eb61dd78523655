// Placeholder until this stage is written.
#include "prep.h"

void post_error_diffusion() {}
