// Placeholder until this stage is written.
#include "output.h"

void write_output() {}
