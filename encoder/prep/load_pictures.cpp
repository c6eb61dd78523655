// Placeholder until this stage is written.
#include "prep.h"

void load_pictures(const unsigned char*, const unsigned char*) {}
void detect_colour_step() {}
