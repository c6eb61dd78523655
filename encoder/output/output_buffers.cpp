// The output stage's names and work buffers; the buffers are allocated once at
// the start of convert and kept until the process ends.
#include <cstdlib>

#include "output.h"

#define TAVRIM_DEFINE_OUTPUT_ARRAY(type, name, dimensions) type name dimensions;
#define TAVRIM_DEFINE_OUTPUT_BUFFER(name) uint8_t* name = nullptr;
TAVRIM_OUTPUT_ARRAYS(TAVRIM_DEFINE_OUTPUT_ARRAY)
TAVRIM_OUTPUT_BUFFERS(TAVRIM_DEFINE_OUTPUT_BUFFER)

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
