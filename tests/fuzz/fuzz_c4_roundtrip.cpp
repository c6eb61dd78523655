// Arbitrary bytes (up to 256 KiB) packed with C4 through the core must unpack to
// themselves, with a header that states both lengths and the method "4", and a
// stream no longer than the input written as literal runs. The c4 command's packing
// of them (C4, or C3 --best where shorter) must unpack too, with the method byte of
// its stream and no longer than the C4 one, and be that one when it keeps C4.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "c4.h"
#include "file_io.h"
#include "packer_state.h"

namespace {

constexpr std::size_t max_input = 256 * 1024;
// All literals: a flag and a number of at most 33 bits per 65536 bytes.
constexpr std::size_t literal_bound_bytes = 5;

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "C4: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool named = (set_opened("FUZZ.BIN"), true);
    (void)named;
    size = std::min(size, max_input);
    std::copy(data, data + size, sto);
    unclen = static_cast<std::uint32_t>(size);
    pacc4();
    if (!depack_matches()) mismatch("the stream does not unpack to the input");
    if (cmhead[1] != method_c4 || be32(cmhead + 2) != clen || be32(cmhead + 6) != unclen)
        mismatch("the header's method or lengths are wrong");
    if (clen > size + (size / c4_longest_run + 2) * literal_bound_bytes)
        mismatch("the stream is longer than the input as literal runs");
    const std::vector<unsigned char> c4(co, co + clen);
    pacc4_or_c3();
    if (!depack_matches()) mismatch("the c4 command's stream does not unpack to the input");
    if (cmhead[1] != method_c4 && cmhead[1] != method_c3) mismatch("the c4 command's method is neither C4 nor C3");
    if (be32(cmhead + 2) != clen || c4_candidate_length() != c4.size()) mismatch("the c4 command's lengths are wrong");
    if (cmhead[1] == method_c4 ? !std::equal(co, co + clen, c4.begin(), c4.end()) : clen >= c4.size())
        mismatch("the c4 command kept the longer stream");
    return 0;
}
