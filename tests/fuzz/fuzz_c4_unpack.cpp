// Arbitrary bytes as a C4 stream: the first three give the unpacked length (at most
// 16 MiB, capped to what unp holds), the rest is the stream. The unpacker must refuse
// it or give exactly that length, never touching memory outside its buffers.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "c4.h"
#include "packer_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t length_bytes = 3;
    if (size < length_bytes || size - length_bytes > co_size) return 0;
    const std::uint32_t length = std::uint32_t(data[0]) << 16 | std::uint32_t(data[1]) << 8 | data[2];
    unclen = std::min<std::uint32_t>(length, sto_size);
    clen = static_cast<std::uint32_t>(size - length_bytes);
    if (clen > 0) std::memcpy(co, data + length_bytes, clen);
    const char* fault = depack_c4();
    if (fault == nullptr && unplen != unclen) std::abort();
    if (unplen > unclen) std::abort();
    // The output never leads the stream by more than the unpacked length, so the
    // margin is at most the stream's length.
    if (fault == nullptr && c4_margin() > clen) std::abort();
    return 0;
}
