// Placeholder until this stage is written.
#include "frontend.h"

int read_pictures(const char*, unsigned char**, unsigned char**) { return 1; }
