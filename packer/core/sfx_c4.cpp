// The C4 self-extracting program: the stub as assembled from sfx_c4_stub.s, with the
// data segment's length, the BSS length and the end of the moved stream patched in.
#include "sfx_c4.h"

#include <algorithm>
#include <cstring>

#include "big_endian.h"
#include "c4.h"
#include "packer_state.h"
#include "sfx.h"
#include "sfx_c4_stub.h"

namespace {

constexpr std::uint32_t prg_header_size = 28;
constexpr std::uint32_t stub_text = c4_stub_stub_end - prg_header_size;
// The running copy: the code from `unpack` on, in whole longwords.
constexpr std::uint32_t running_copy = (c4_stub_stub_end - c4_stub_unpack + 3) / 4 * 4;
constexpr std::uint32_t relocation_end_size = 4;  // the .SFX's own relocation table: none

unsigned char stub[sizeof c4_stub];
std::int64_t gap = 0;
std::uint32_t margin = 0;

void put24(std::uint32_t at, std::uint32_t value) { put_be24(stub + at, value); }

std::int64_t even_up(std::int64_t v) { return v + (v & 1); }

}  // namespace

SfxParts maksfx_c4() {
    depack_c4();
    margin = c4_margin();
    const std::uint32_t l = sfx_data_length();  // the same L as the C3 stub's
    // The stream, from T + text + 32 + G, must end `margin` bytes past the unpacked
    // program's end (T - 28 + unclen); the running copy, at T + text + L + G, must lie
    // above the program's BSS.
    const std::int64_t stream_end = std::int64_t(unclen) - prg_header_size + margin;
    const std::int64_t bss_end = program_memory();
    gap = std::max({std::int64_t(0), even_up(stream_end - stub_text - header_size - clen),
                    even_up(bss_end - stub_text - l)});
    std::memcpy(stub, c4_stub, sizeof stub);
    put24(c4_stub_data_length_field, l);
    put24(c4_stub_bss_length_field, std::uint32_t(gap) + running_copy);
    put24(c4_stub_moved_end_field, stub_text + l + std::uint32_t(gap));
    std::fill_n(co + clen, l - header_size - clen + relocation_end_size, 0);
    return {stub, sizeof stub, std::uint32_t(sizeof stub) + l + relocation_end_size,
            stub_text + l + std::uint32_t(gap) + running_copy};
}

std::int64_t c4_sfx_gap() { return gap; }
std::uint32_t c4_sfx_margin() { return margin; }
