// Definitions of the packer's process-wide buffers and scalars.
#include "packer_state.h"

#include <algorithm>

// Holds the single copy of the state the packing routines share, so one packing must finish before
// another starts; keep_stream and restore_stream carry a finished result across the next one.
unsigned char sto[sto_size + sto_reach];
std::uint32_t unclen;
unsigned char co[co_size];
std::uint32_t clen;
unsigned char cmhead[header_size];
char OpenedF[opened_size];
char savfn[13];
char savfxn[13];
char fext[3];
const char fice[3] = {'F', 'I', 'C'};
const char sfxe[3] = {'S', 'F', 'X'};

std::uint32_t upos;
std::int8_t litc;
std::uint32_t lpos;
std::uint32_t cpos;
std::int8_t ff;
std::uint32_t lgpos;
std::uint32_t lookbp;
std::int8_t c3::ffs;
std::uint32_t c3::lgposs;

unsigned char in[bmp_size];
unsigned char out[pi1_size];

unsigned char unp[sto_size];
std::uint32_t unplen;

void keep_stream(KeptStream& kept) {
    kept.length = clen;
    // Bytes of kept.stream past clen keep their old content.
    std::copy_n(co, clen, kept.stream);
    std::copy_n(cmhead, header_size, kept.head);
}

void restore_stream(const KeptStream& kept) {
    // sto, unclen and the packing positions stay as the other packing left them.
    clen = kept.length;
    std::copy_n(kept.stream, kept.length, co);
    std::copy_n(kept.head, header_size, cmhead);
}
