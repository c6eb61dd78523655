// Unpacking of C2 and C3 streams, with every fault of a damaged stream reported.
#include <cstring>

#include "packer_state.h"

namespace {

constexpr unsigned char match_flag = 0x80;
constexpr unsigned char c3_long_flag = 0x40;

struct Match {
    std::uint32_t len, dist;
};

// Decodes the match token at co[rd]; rd moves past it. False when the stream ends inside it.
bool read_match(bool c3, std::uint32_t& rd, Match& m) {
    const unsigned char t = co[rd++];
    const bool long_form = c3 && (t & c3_long_flag);
    const std::uint32_t extra = long_form ? 2 : 1;
    if (clen - rd < extra) return false;
    if (!c3) {
        m.len = (t & 0x1F) + 3u;
        m.dist = (std::uint32_t(t & 0x60) << 3) | co[rd];
    } else if (long_form) {
        m.len = (t & 0x3F) + 4u;
        m.dist = (std::uint32_t(co[rd]) << 8) | co[rd + 1];
    } else {
        m.len = (t & 0x3F) + 3u;
        m.dist = co[rd];
    }
    rd += extra;
    return true;
}

}  // namespace

const char* depack() {
    const bool c3 = cmhead[1] == method_c3;
    std::uint32_t rd = 0;
    unplen = 0;
    for (;;) {
        if (rd >= clen) return "the stream has no end byte";
        const unsigned char t = co[rd];
        if (t == 0) break;
        if (t < match_flag) {
            ++rd;
            if (clen - rd < t) return "the stream ends inside a literal run";
            if (unclen - unplen < t) return "a literal run goes past the unpacked length in the header";
            std::memcpy(unp + unplen, co + rd, t);
            rd += t;
            unplen += t;
            continue;
        }
        Match m;
        if (!read_match(c3, rd, m)) return "the stream ends inside a match";
        if (m.dist == 0) return "a match has the distance 0";
        if (m.dist > unplen) return "a match reaches before the start of the file";
        if (unclen - unplen < m.len) return "a match goes past the unpacked length in the header";
        // Byte by byte: the source may overlap the bytes being written.
        for (std::uint32_t i = 0; i < m.len; ++i, ++unplen) unp[unplen] = unp[unplen - m.dist];
    }
    if (rd + 1 != clen) return "bytes follow the stream's end byte";
    if (unplen != unclen) return "the stream ends before the unpacked length in the header";
    return nullptr;
}

bool depack_matches() {
    return depack() == nullptr && std::memcmp(unp, sto, unclen) == 0;
}
