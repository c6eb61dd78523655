// Placeholder until this stage is written.
#include "prep.h"

void count_colours() {}
void fill_first_pass_table() {}
