// Placeholder until this stage is written.
#include "cost.h"

void exploration_locale_fast() {}
