// Self-extracting programs: checks on the GEMDOS program in sto, symbol stripping and
// the patching of the 68000 stub for the C3 stream in co.
#include "sfx.h"

#include <algorithm>

#include "big_endian.h"
#include "packer_state.h"

// The stub: a 28-byte GEMDOS header and 230 bytes of position-independent code that
// moves the stream up by G, copies its unpacker above it, unpacks the program to
// T - 28, relocates it, fills the base page, clears the BSS and jumps to T. Its
// source listing is sfx_stub.s beside this file.
unsigned char sfxp[258] = {
    0x60, 0x1A, 0x00, 0x00, 0x00, 0xE6, 0x00, 0x01, 0xC5, 0x84, 0x00, 0x02, 0x42, 0x28, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4B, 0xFA, 0xFF, 0xFE,
    0x20, 0x4D, 0xD1, 0xFC, 0x00, 0x01, 0xC6, 0x6A, 0x2C, 0x4D, 0xDD, 0xFC, 0x00, 0x03, 0x68, 0x3C,
    0x28, 0x4E, 0x24, 0x3C, 0x00, 0x00, 0x71, 0x59, 0x2D, 0x20, 0x53, 0x82, 0x66, 0xFA, 0x26, 0x4C,
    0x43, 0xFA, 0x00, 0x0C, 0x74, 0x2C, 0x28, 0xD9, 0x51, 0xCA, 0xFF, 0xFC, 0x4E, 0xD3, 0x49, 0xED,
    0xFF, 0xE4, 0x42, 0x80, 0x78, 0x06, 0x7A, 0x3F, 0x42, 0x40, 0x10, 0x1E, 0x6B, 0x0C, 0x67, 0x2A,
    0x53, 0x40, 0x18, 0xDE, 0x51, 0xC8, 0xFF, 0xFC, 0x60, 0xEE, 0x14, 0x00, 0xC4, 0x45, 0x09, 0x00,
    0x66, 0x10, 0x54, 0x42, 0x10, 0x1E, 0x24, 0x4C, 0x95, 0xC0, 0x18, 0xDA, 0x51, 0xCA, 0xFF, 0xFC,
    0x60, 0xD6, 0x56, 0x42, 0x10, 0x1E, 0xE1, 0x48, 0x60, 0xEA, 0x47, 0xED, 0xFF, 0xE4, 0x4B, 0xEB,
    0xFF, 0x1C, 0x20, 0x6B, 0x00, 0x02, 0xD1, 0xEB, 0x00, 0x06, 0xD1, 0xEB, 0x00, 0x0E, 0x41, 0xE8,
    0x00, 0x1C, 0xD1, 0xCB, 0x43, 0xEB, 0x00, 0x1C, 0x20, 0x09, 0x24, 0x48, 0x4A, 0x90, 0x67, 0x1A,
    0xD3, 0xD8, 0x42, 0x81, 0xD1, 0x91, 0x12, 0x18, 0x67, 0x10, 0xB2, 0x3C, 0x00, 0x01, 0x66, 0x06,
    0x43, 0xE9, 0x00, 0xFE, 0x60, 0xF0, 0xD3, 0xC1, 0x60, 0xEA, 0x2B, 0x6B, 0x00, 0x02, 0x00, 0x0C,
    0x2B, 0x6B, 0x00, 0x06, 0x00, 0x14, 0x2B, 0x6B, 0x00, 0x0A, 0x00, 0x1C, 0x24, 0x2D, 0x00, 0x08,
    0x22, 0x2D, 0x00, 0x0C, 0xD2, 0x82, 0x2B, 0x41, 0x00, 0x10, 0x24, 0x2D, 0x00, 0x14, 0xD2, 0x82,
    0x2B, 0x41, 0x00, 0x18, 0x47, 0xFA, 0xFF, 0xFE, 0x42, 0x9A, 0xB7, 0xCA, 0x6E, 0xFA, 0x20, 0x40,
    0x4E, 0xD0,
};

namespace {

// GEMDOS program header fields (big-endian) and the limit of the stub's 24-bit fields.
constexpr uint32_t prg_header_size = 28;
constexpr uint32_t text_length_at = 2;
constexpr uint32_t data_length_at = 6;
constexpr uint32_t bss_length_at = 10;
constexpr uint32_t symbol_length_at = 14;
constexpr uint32_t absolute_flag_at = 26;
constexpr uint16_t prg_magic = 0x601A;

constexpr uint32_t field24_max = 0xFFFFFF;

constexpr uint32_t stub_text_size = 230;
constexpr uint32_t relocation_end_size = 4;
constexpr uint32_t copy_room = 250;        // the stub's BSS beyond G: its unpacker's running copy
constexpr int64_t original_slack = 701;    // the original rule's margin
// Stream read from T + 262 + G, output written from T - 28, kept 16 bytes behind.
constexpr int64_t stream_slack = 274;
constexpr uint32_t relocation_skip = 254;        // a relocation byte 1 advances this far
constexpr uint32_t padding_and_end_clear = 8;    // co bytes after the stream that get written

uint32_t field(uint32_t at) { return be32(sto + at); }

// B: the program's BSS length, read from the low three bytes of its header field.
uint32_t bss24() { return field(bss_length_at) & field24_max; }

void put24(uint32_t at, uint32_t value) { put_be24(sfxp + at, value); }

int64_t even_down(int64_t v) { return v - (v & 1); }
int64_t even_up(int64_t v) { return v + (v & 1); }

// Walks the relocation table that follows text, data and symbols; a table the stub
// would follow past the file, or that fixes a longword outside text and data, gives
// its reason.
const char* relocation_refusal(uint64_t image, uint64_t table) {
    constexpr const char* past_end = "its relocation table runs past the end of the file";
    if (table + relocation_end_size > unclen) return past_end;
    uint64_t fix = be32(sto + table);
    if (fix == 0) return nullptr;
    uint64_t at = table + relocation_end_size;
    for (;;) {
        if (fix + 4 > image || (fix & 1))
            return "its relocation table fixes a longword outside its text and data or at an odd offset";
        uint32_t step;
        do {
            if (at >= unclen) return past_end;
            step = sto[at++];
            if (step == 1) fix += relocation_skip;
        } while (step == 1);
        if (step == 0) return nullptr;
        fix += step;
    }
}

// The largest G that any payload of this program can need, for the 24-bit check made
// before the payload is packed: the bounds of sfx_gap() with the smallest L (36).
int64_t largest_gap(uint64_t image) {
    constexpr int64_t smallest_l = 36;
    return std::max<int64_t>(int64_t(unclen) + original_slack - smallest_l,
                             int64_t(image) + bss24() - smallest_l - stub_text_size + 1);
}

} // namespace

const char* sfx_refusal() {
    if (unclen < prg_header_size || sto[0] != prg_magic >> 8 || sto[1] != (prg_magic & 0xFF))
        return "it does not start with a GEMDOS program header (0x601A)";
    uint64_t image = uint64_t(field(text_length_at)) + field(data_length_at);
    uint64_t table = prg_header_size + image + field(symbol_length_at);
    if (table > unclen) return "its text, data and symbol lengths run past the end of the file";
    if (sto[absolute_flag_at] | sto[absolute_flag_at + 1])
        return "it is marked as not relocatable, and the self-extracting program always relocates";
    if (image & 1) return "its text and data have an odd length";
    if (const char* why = relocation_refusal(image, table)) return why;
    if (sto[bss_length_at] != 0 || largest_gap(image) + copy_room > field24_max)
        return "its BSS is too large for the 24-bit length fields of the self-extracting program";
    return nullptr;
}

bool has_symbols() { return field(symbol_length_at) != 0; }

void strip_symbols() {
    uint32_t start = prg_header_size + field(text_length_at) + field(data_length_at);
    uint32_t length = field(symbol_length_at);
    std::copy(sto + start + length, sto + unclen, sto + start);
    std::fill_n(sto + unclen - length, length, 0);
    std::fill_n(sto + symbol_length_at, 4, 0);
    unclen -= length;
}

uint32_t sfx_data_length() { return (clen + header_size + 3) & 0xFFFFFC; }

int64_t sfx_gap_original() {
    return even_down(int64_t(unclen) - sfx_data_length() + original_slack);
}

// Replays the C3 tokens in co for the largest lead of the output over the stream.
int64_t sfx_gap_stream() {
    int64_t in = 0, out = 0, lead = 0;
    while (in < int64_t(clen) && co[in] != 0) {
        const StreamToken t = read_token(method_c3, co + in, clen - uint32_t(in));
        in += t.size;
        out += t.length;
        lead = std::max(lead, out - in);
    }
    return even_up(lead - stream_slack);
}

int64_t sfx_gap_bss() {
    int64_t end = int64_t(field(text_length_at)) + field(data_length_at) + bss24();
    return even_up(end - sfx_data_length() - stub_text_size);
}

int64_t sfx_gap() {
    return std::max({int64_t(0), sfx_gap_original(), sfx_gap_stream(), sfx_gap_bss()});
}

void maksfx_with_gap(int64_t g) {
    uint32_t l = sfx_data_length();
    uint32_t gap = uint32_t(g);  // a negative G wraps, as the 24-bit fields of the stub do
    put24(stub_data_length_field, l);
    // G already reaches past the program's BSS (sfx_gap_bss), so the program's BSS is
    // not added again: the .SFX asks for the memory its program asks for and the room
    // of the unpacker's running copy.
    put24(stub_bss_length_field, gap + copy_room);
    put24(stub_data_end_field, l + stub_text_size);
    put24(stub_moved_end_field, l + stub_text_size + gap);
    put24(stub_longwords_field, (l - header_size) / 4);
    std::fill_n(co + clen, padding_and_end_clear, 0);
    upos = sizeof sfxp + l + relocation_end_size;
}

void maksfx() { maksfx_with_gap(sfx_gap()); }

uint32_t sfx_file_length() { return upos; }

uint32_t sfx_memory() {
    return be32(sfxp + text_length_at) + be32(sfxp + data_length_at) + be32(sfxp + bss_length_at);
}

uint32_t program_memory() { return field(text_length_at) + field(data_length_at) + bss24(); }
