// Placeholder until this stage is written.
#include "cost.h"

void distance_1pix2pal() {}
