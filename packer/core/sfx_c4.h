// C4 self-extracting Atari programs: the stub of sfx_c4_stub.s, patched for the C4
// stream of a program, which it unpacks in place when TOS starts it.
#pragma once

#include <cstdint>

// A self-extracting program as the commands write it: the patched stub, then cmhead,
// then co up to file_length in all; memory is what its header asks for above the
// base page (text + data + BSS).
struct SfxParts {
    const unsigned char* stub;
    std::uint32_t stub_size;
    std::uint32_t file_length;
    std::uint32_t memory;
};

// For the C4 stream in co / clen of the program in sto (one that sfx_refusal()
// accepts, without symbols): works out the stream's in-place margin (unpacking it
// into unp) and the distance G the stub moves it up, patches the stub, and clears the
// padding and the empty relocation table after the stream in co.
SfxParts maksfx_c4();
// The parts of maksfx_c4, for checking its figures: G, and the margin it used.
std::int64_t c4_sfx_gap();
std::uint32_t c4_sfx_margin();
