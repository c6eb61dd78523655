// The entry of the --fit module: the module holds the fit stage and links the
// image library; everything else in it is hidden.
#include "fit_module.h"

extern "C" __attribute__((visibility("default"))) const FitModule tavrim_fit_module = {fit_picture};
