// Hooks of the C3 packer for a front end that shows its progress and keeps its
// window alive meanwhile (the dialog); null on the command line. The front end
// keeps its own progress state.
#pragma once

#include <cstdint>
#include <functional>

struct Pacc3Hooks {
    std::function<void(std::uint32_t length)> start;       // a packing of length input bytes begins
    std::function<void(std::uint32_t position)> progress;  // upos after a literal run is written and at each match
    std::function<void()> pump;                            // at each match, after progress
};
extern Pacc3Hooks* pacc3_hooks;
