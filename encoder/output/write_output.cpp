// Placeholder until this stage is written.
#include "output.h"

void write_output() {}
void allocate_output_buffers() {}
