// Placeholder until this stage is written.
#include "cost.h"

void distance_1pix1pal() {}
void distance_2pix2pal() {}
