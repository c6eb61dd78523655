// Output work buffers, allocated once at the start of convert and kept until the
// process ends.
#include <cstdlib>

#include "output.h"

uint8_t* palette = nullptr;
uint8_t* bitmap = nullptr;
uint8_t* bitmapFloyd = nullptr;
uint8_t* bitmapFloyd2 = nullptr;
uint8_t* empty = nullptr;

// Cleared on allocation, so nothing undefined can reach a file. A buffer of an
// earlier run in the same process is given back first.
static void allocate(uint8_t*& buffer, size_t bytes, const char* name) {
    std::free(buffer);
    buffer = static_cast<uint8_t*>(std::calloc(bytes, 1));
    if (!buffer) allocation_failure(__LINE__, name);
}

void allocate_output_buffers() {
    size_t palette_bytes = static_cast<size_t>(height) * palette_words() * 2 + kBufferSlack;
    size_t bitmap_size = bitmap_bytes() + kBufferSlack;
    allocate(palette, palette_bytes, "palette");
    allocate(bitmap, bitmap_size, "bitmap");
    allocate(bitmapFloyd, bitmap_size, "bitmapFloyd");
    allocate(bitmapFloyd2, bitmap_size, "bitmapFloyd2");
    allocate(empty, kEmptyBytes, "empty");
}
