// Literal runs, clipped matches and the end of a packed stream.
#include "packing.h"

#include <cstring>

#include "packer_state.h"

namespace {

// Builds the stream in co, with cpos as the write position. The pending run is the litc bytes of
// sto from lpos, so lpos + litc equals upos while literals gather; it must be flushed before a
// match moves upos.
constexpr std::uint32_t c2_match_flag = 0x80;
constexpr std::uint32_t c2_high_distance = 0x300;  // distance bits 9-8 go to token bits 6-5

}  // namespace

void emit(std::uint32_t byte) { co[cpos++] = static_cast<unsigned char>(byte); }

void flush_literals() {
    emit(static_cast<std::uint32_t>(litc));
    std::memcpy(co + cpos, sto + lpos, static_cast<std::size_t>(litc));
    cpos += static_cast<std::uint32_t>(litc);
    lpos = upos;
    litc = 0;
}

bool add_literal() {
    ++upos;
    ++litc;
    if (litc < longest_literal_run && upos < unclen) return false;
    flush_literals();
    return true;
}

bool begin_packing(std::uint32_t opening) {
    std::memset(sto + unclen, 0, sto_reach);
    cpos = 0;
    lpos = 0;
    if (unclen <= opening) {
        // Too short for the opening run and a first search: the whole input as one run.
        upos = unclen;
        litc = static_cast<std::int8_t>(unclen);
        if (litc > 0) flush_literals();
        return false;
    }
    upos = opening;
    litc = static_cast<std::int8_t>(opening);
    return true;
}

std::uint32_t advance_match(std::uint32_t len, std::uint32_t min_len) {
    if (upos + len <= unclen) {
        upos += len;
        return len;
    }
    const std::uint32_t left = unclen - upos;
    // With upos 98, unclen 100 and min_len 3, left is 2, so both bytes go out as literals.
    if (left >= min_len) {
        upos = unclen;
        return left;
    }
    litc = static_cast<std::int8_t>(left);
    lpos = upos;
    upos = unclen;
    flush_literals();
    return 0;
}

void finish_packing(int method) {
    // Runs are written with counts from 1 to 127 and match tokens have the top bit set, so zero is
    // free to mark the end.
    emit(0);
    clen = cpos;
    comphead(method);
}

void emit_c3_match(const MatchForm& form, std::uint32_t len, std::uint32_t distance) {
    emit((len - form.min_len) | form.flag);
    if (form.two_byte_distance) emit(distance >> 8);
    emit(distance & 0xFF);
}

void emit_c2_match(std::uint32_t len, std::uint32_t distance) {
    // Length 5 at distance 0x2A5 gives 0x80 | 0x40 | 2 = 0xC2, then 0xA5.
    emit(c2_match_flag | ((distance & c2_high_distance) >> 3) | (len - c2_min_len));
    emit(distance & 0xFF);
}
