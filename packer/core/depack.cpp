// Unpacking of C2 and C3 streams, with every fault of a damaged stream reported,
// and the decoding of their tokens, which the self-extracting program maker shares.
#include <cstring>

#include "c4.h"
#include "packer_state.h"

namespace {

constexpr unsigned char match_flag = 0x80;
constexpr unsigned char c3_long_flag = 0x40;

}  // namespace

StreamToken read_token(int method, const unsigned char* at, std::uint32_t left) {
    const unsigned char t = at[0];
    if (!(t & match_flag)) return {false, left < 1u + t, 1u + t, t, 0};
    StreamToken m{true, false, 2, 0, 0};
    if (method != method_c3) {
        // C2: length - 3 in bits 4-0, distance bits 9-8 in bits 6-5.
        m.length = (t & 0x1F) + 3u;
        m.cut = left < m.size;
        if (!m.cut) m.distance = (std::uint32_t(t & 0x60) << 3) | at[1];
    } else if (t & c3_long_flag) {
        m.size = 3;
        m.length = (t & 0x3F) + 4u;
        m.cut = left < m.size;
        if (!m.cut) m.distance = (std::uint32_t(at[1]) << 8) | at[2];
    } else {
        m.length = (t & 0x3F) + 3u;
        m.cut = left < m.size;
        if (!m.cut) m.distance = at[1];
    }
    return m;
}

const char* depack() {
    if (cmhead[1] == method_c4) return depack_c4();
    std::uint32_t rd = 0;
    unplen = 0;
    for (;;) {
        if (rd >= clen) return "the stream has no end byte";
        if (co[rd] == 0) break;
        const StreamToken t = read_token(cmhead[1], co + rd, clen - rd);
        if (!t.match) {
            if (t.cut) return "the stream ends inside a literal run";
            if (unclen - unplen < t.length) return "a literal run goes past the unpacked length in the header";
            std::memcpy(unp + unplen, co + rd + 1, t.length);
            rd += t.size;
            unplen += t.length;
            continue;
        }
        if (t.cut) return "the stream ends inside a match";
        if (t.distance == 0) return "a match has the distance 0";
        if (t.distance > unplen) return "a match reaches before the start of the file";
        if (unclen - unplen < t.length) return "a match goes past the unpacked length in the header";
        // Byte by byte: the source may overlap the bytes being written.
        for (std::uint32_t i = 0; i < t.length; ++i, ++unplen) unp[unplen] = unp[unplen - t.distance];
        rd += t.size;
    }
    if (rd + 1 != clen) return "bytes follow the stream's end byte";
    if (unplen != unclen) return "the stream ends before the unpacked length in the header";
    return nullptr;
}

bool depack_matches() {
    return depack() == nullptr && std::memcmp(unp, sto, unclen) == 0;
}
