// The output stage's work buffers, allocated at the start of convert and given
// back with the run's Outputs.
#include <cstdlib>

#include "output.h"

Outputs::~Outputs() {
    for (uint8_t* buffer : {palette, bitmap, bitmapFloyd, bitmapFloyd2, empty}) std::free(buffer);
}

// Cleared on allocation, so nothing undefined can reach a file. A buffer of an
// earlier run in the same process is given back first.
static void allocate(uint8_t*& buffer, size_t bytes, const char* name) {
    std::free(buffer);
    buffer = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!buffer) allocation_failure(__LINE__, name);
}

void allocate_output_buffers(const Settings& cfg, const Targets& tgt, const Timing& tim, Outputs& outs) {
    size_t palette_bytes = static_cast<size_t>(tgt.height) * palette_words(cfg) * 2 + kBufferSlack;
    size_t bitmap_size = bitmap_bytes(tgt, tim) + kBufferSlack;
    allocate(outs.palette, palette_bytes, "palette");
    allocate(outs.bitmap, bitmap_size, "bitmap");
    allocate(outs.bitmapFloyd, bitmap_size, "bitmapFloyd");
    allocate(outs.bitmapFloyd2, bitmap_size, "bitmapFloyd2");
    allocate(outs.empty, kEmptyBytes, "empty");
}
