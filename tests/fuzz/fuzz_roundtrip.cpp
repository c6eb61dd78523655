// Arbitrary bytes (up to 256 KiB, past the 65535-byte reach of C3's long matches)
// packed with C2 and with C3 through the core must unpack to themselves, with a header that states both lengths; inputs of up to
// 1100 bytes, just past the 1023 bytes of C2's window, must also give the very
// stream of the literal scans. The shortest parses (--best), with their bounded match
// search, must unpack to themselves too and be no longer than the scans' streams.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "best_parse.h"
#include "file_io.h"
#include "packer_state.h"
#include "reference_scans.h"

namespace {

constexpr std::size_t max_input = 256 * 1024;
// The literal scans test every candidate: quadratic, so only for small inputs.
constexpr std::size_t reference_limit = 1100;

std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

[[noreturn]] void mismatch(const char* method, const char* what) {
    std::fprintf(stderr, "%s: %s\n", method, what);
    std::abort();
}

void unpacks_to_the_input(const char* method) {
    if (!depack_matches()) mismatch(method, "the stream does not unpack to the input");
    if (be32(cmhead + 2) != clen || be32(cmhead + 6) != unclen) mismatch(method, "the header's lengths are wrong");
}

void pack_and_check(const char* method, void (*pack)(), void (*best)(), Bytes (*reference)(const Bytes&),
                    const Bytes& input) {
    pack();
    unpacks_to_the_input(method);
    if (input.size() <= reference_limit && Bytes(co, co + clen) != reference(input))
        mismatch(method, "the stream differs from the literal scans' stream");
    const std::uint32_t scanned = clen;
    best();
    unpacks_to_the_input(method);
    if (clen > scanned) mismatch(method, "the --best stream is longer than the scan's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool named = (set_opened("FUZZ.BIN"), true);
    (void)named;
    size = std::min(size, max_input);
    const Bytes input(data, data + size);
    std::copy(input.begin(), input.end(), sto);
    unclen = static_cast<std::uint32_t>(size);
    pack_and_check("C2", pacc2, pacc2_best, reference_c2, input);
    pack_and_check("C3", pacc3, pacc3_best, reference_c3, input);
    return 0;
}
