// The C4 stream: its bit writer and reader, the Elias-gamma numbers, the tokens and
// the unpacker with every fault of a damaged stream reported.
#include <cstring>

#include "c4.h"
#include "packer_state.h"

std::int64_t c4_lead = 0;

namespace {

constexpr std::uint32_t byte_bits = 8;
constexpr std::uint32_t number_bits = 16;          // data bits of a number, at most
constexpr std::uint32_t largest_number = 1u << number_bits;  // 65536
constexpr std::uint32_t offset_low_bits = 8;

// Bits go into flag bytes, most significant first; a flag byte takes its place in
// the stream when its first bit is written, so the reader meets it just when it
// needs that bit.
struct BitWriter {
    std::uint32_t flag_at = 0;
    std::uint32_t used = byte_bits;  // bits of the current flag byte taken

    void bit(std::uint32_t b) {
        if (used == byte_bits) {
            flag_at = cpos;
            co[cpos++] = 0;
            used = 0;
        }
        if (b) co[flag_at] = static_cast<unsigned char>(co[flag_at] | (0x80u >> used));
        ++used;
    }
    void byte(std::uint32_t b) { co[cpos++] = static_cast<unsigned char>(b); }
    // Interlaced Elias gamma: after the leading 1 of n, each bit follows a 0, and a 1 ends.
    void number(std::uint32_t n) {
        int top = 31;
        while (!(n >> top)) --top;
        for (int i = top - 1; i >= 0; --i) {
            bit(0);
            bit((n >> i) & 1);
        }
        bit(1);
    }
};

// The flag after a match (or at the start): 0 a literal run, 1 a match with a new
// offset. After a literal run: 0 a match with the last offset, 1 a new offset.
constexpr std::uint32_t flag_literals = 0, flag_new_offset = 1, flag_repeat = 0;

struct BitReader {
    std::uint32_t rd = 0;
    std::uint32_t flags = 0, left = 0;
    const char* fault = nullptr;

    bool byte(std::uint32_t& b) {
        if (rd >= clen) {
            fault = "the stream ends before the unpacked length in the header";
            return false;
        }
        b = co[rd++];
        return true;
    }
    bool bit(std::uint32_t& b) {
        if (left == 0) {
            if (!byte(flags)) return false;
            left = byte_bits;
        }
        b = (flags >> 7) & 1;
        flags = (flags << 1) & 0xFF;
        --left;
        return true;
    }
    bool number(std::uint32_t& n) {
        n = 1;
        for (std::uint32_t steps = 0;; ++steps) {
            std::uint32_t b;
            if (!bit(b)) return false;
            if (b) break;
            if (steps == number_bits) {
                fault = "a number has more than 16 bits";
                return false;
            }
            if (!bit(b)) return false;
            n = n << 1 | b;
        }
        if (n > largest_number) {
            fault = "a number is larger than 65536";
            return false;
        }
        return true;
    }
};

}  // namespace

void write_c4(const std::vector<C4Token>& tokens) {
    BitWriter w;
    cpos = 0;
    upos = 0;
    for (const C4Token& t : tokens) {
        if (t.offset == 0) {
            w.bit(flag_literals);
            w.number(t.length);
            std::memcpy(co + cpos, sto + upos, t.length);
            cpos += t.length;
            upos += t.length;
            continue;
        }
        if (t.repeat) {
            w.bit(flag_repeat);
        } else {
            w.bit(flag_new_offset);
            w.number(((t.offset - 1) >> offset_low_bits) + 1);
            w.byte((t.offset - 1) & 0xFF);
        }
        w.number(t.length - 1);
        upos += t.length;
    }
    clen = cpos;
    comphead(method_c4);
}

const char* depack_c4() {
    BitReader r;
    std::uint32_t offset = 1;
    bool after_literals = false;
    unplen = 0;
    c4_lead = 0;
    // The stream ends with the literal run that completes the file; an empty file has none.
    while (unplen < unclen) {
        std::uint32_t flag, n;
        if (!r.bit(flag)) return r.fault;
        if (!after_literals && flag == flag_literals) {
            if (!r.number(n)) return r.fault;
            if (unclen - unplen < n) return "a literal run goes past the unpacked length in the header";
            if (clen - r.rd < n) return "the stream ends inside a literal run";
            std::memcpy(unp + unplen, co + r.rd, n);
            r.rd += n;
            unplen += n;
            after_literals = n < c4_longest_run;
            continue;
        }
        if (flag == flag_new_offset) {
            std::uint32_t high, low;
            if (!r.number(high)) return r.fault;
            if (high == largest_number) return "an offset is beyond 16776960 bytes";
            if (!r.byte(low)) return r.fault;
            offset = ((high - 1) << offset_low_bits | low) + 1;
        }
        if (!r.number(n)) return r.fault;
        if (n == largest_number) return "a match is longer than 65536 bytes";
        ++n;
        if (offset > unplen) return "a match reaches before the start of the file";
        if (unclen - unplen < n) return "a match goes past the unpacked length in the header";
        if (unclen - unplen == n) return "the stream ends with a match, not with a literal run";
        // Byte by byte: the source may overlap the bytes being written.
        for (std::uint32_t i = 0; i < n; ++i, ++unplen) unp[unplen] = unp[unplen - offset];
        if (std::int64_t(unplen) - r.rd > c4_lead) c4_lead = std::int64_t(unplen) - r.rd;
        after_literals = false;
    }
    if (r.rd != clen) return "bytes follow the stream's last literal run";
    return nullptr;
}

std::uint32_t c4_margin() {
    const std::int64_t margin = c4_lead - (std::int64_t(unclen) - clen);
    return margin > 0 ? std::uint32_t(margin) : 0;
}
