// Placeholder until this stage is written.
#include "output.h"

void output_name(char* out, const char*, const char*) { out[0] = 0; }
