// Placeholder until this stage is written.
#include "prep.h"

void predither() {}
