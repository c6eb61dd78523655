// The --fit stage as a module of its own, which tavrim loads the first time a run
// fits a picture: the image library and the hundred libraries it links then cost
// their loading time (some 20 ms) only to the runs that use them.
#pragma once

#include <string>
#include <vector>

#include "frontend.h"

// What the module offers: fit_picture, as frontend.h describes it.
struct FitModule {
    std::string (*fit_picture)(const std::vector<unsigned char>& file, Fit fit, int width, int lines,
                               unsigned char* rows);
};

// The name of the module's one exported FitModule.
constexpr const char* kFitModuleSymbol = "tavrim_fit_module";
