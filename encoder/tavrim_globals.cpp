// Definitions of the process-wide state listed in tavrim.h, with the starting
// values the stages rely on.
#include "tavrim.h"

#include "optimiser_state.h"

#define TAVRIM_DEFINE_SCALAR(type, name, starting) type name = starting;
#define TAVRIM_DEFINE_ARRAY(type, name, dimensions) type name dimensions;
TAVRIM_SCALARS(TAVRIM_DEFINE_SCALAR)
TAVRIM_ARRAYS(TAVRIM_DEFINE_ARRAY)

static OptimiserState main_state;
constinit thread_local OptimiserState* st = &main_state;
