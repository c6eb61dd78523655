// Placeholder until this stage is written.
#include "frontend.h"

void convert(const unsigned char*, const unsigned char*, const ModeRecord*) {}
