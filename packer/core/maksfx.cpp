// Self-extracting programs: checks on the GEMDOS program in sto, symbol stripping and
// the patching of the 68000 stub for the C3 stream in co.
#include "sfx.h"

#include <algorithm>

#include "packer_state.h"

// The stub: a 28-byte GEMDOS header and 230 bytes of position-independent code that
// moves the stream up by G, copies its unpacker above it, unpacks the program to
// T - 28, relocates it, fills the base page, clears the BSS and jumps to T.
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

// GEMDOS program header fields (big-endian) and the stub's patched 24-bit fields.
constexpr uint32_t kPrgHeaderLength = 28;
constexpr uint32_t kTextLengthAt = 2;
constexpr uint32_t kDataLengthAt = 6;
constexpr uint32_t kBssLengthAt = 10;
constexpr uint32_t kSymbolLengthAt = 14;
constexpr uint32_t kAbsoluteFlagAt = 26;
constexpr uint16_t kPrgMagic = 0x601A;

constexpr uint32_t kStubDataLengthField = 7;
constexpr uint32_t kStubBssLengthField = 11;
constexpr uint32_t kStubDataEndField = 0x25;
constexpr uint32_t kStubMovedEndField = 0x2D;
constexpr uint32_t kStubLongwordsField = 0x35;
constexpr uint32_t kField24Max = 0xFFFFFF;

constexpr uint32_t kStubTextLength = 230;
constexpr uint32_t kFicHeaderLength = 32;
constexpr uint32_t kRelocationEndLength = 4;
constexpr uint32_t kStubMinBss = 250;       // room for the unpacker's running copy
constexpr int64_t kOriginalSlack = 701;    // the original rule's margin
// Stream read from T + 262 + G, output written from T - 28, kept 16 bytes behind.
constexpr int64_t kStreamSlack = 274;
constexpr uint32_t kRelocationSkip = 254;   // a relocation byte 1 advances this far
constexpr uint32_t kPaddingAndEndClear = 8; // co bytes after the stream that get written

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t field(uint32_t at) { return be32(sto + at); }

// B: the program's BSS length, read from the low three bytes of its header field.
uint32_t bss24() { return field(kBssLengthAt) & kField24Max; }

void put24(uint32_t at, uint32_t value) {
    sfxp[at] = uint8_t(value >> 16);
    sfxp[at + 1] = uint8_t(value >> 8);
    sfxp[at + 2] = uint8_t(value);
}

int64_t even_down(int64_t v) { return v - (v & 1); }
int64_t even_up(int64_t v) { return v + (v & 1); }

// Walks the relocation table that follows text, data and symbols; a table the stub
// would follow past the file, or that fixes a longword outside text and data, gives
// its reason.
const char* relocation_refusal(uint64_t image, uint64_t table) {
    constexpr const char* kPastEnd = "its relocation table runs past the end of the file";
    if (table + kRelocationEndLength > unclen) return kPastEnd;
    uint64_t fix = be32(sto + table);
    if (fix == 0) return nullptr;
    uint64_t at = table + kRelocationEndLength;
    for (;;) {
        if (fix + 4 > image || (fix & 1))
            return "its relocation table fixes a longword outside its text and data or at an odd offset";
        uint32_t step;
        do {
            if (at >= unclen) return kPastEnd;
            step = sto[at++];
            if (step == 1) fix += kRelocationSkip;
        } while (step == 1);
        if (step == 0) return nullptr;
        fix += step;
    }
}

// The largest G that any payload of this program can need, for the 24-bit check made
// before the payload is packed: the bounds of sfx_gap() with the smallest L (36).
int64_t largest_gap(uint64_t image) {
    constexpr int64_t kSmallestL = 36;
    return std::max<int64_t>(int64_t(unclen) + kOriginalSlack - kSmallestL,
                             int64_t(image) + bss24() - kSmallestL - kStubTextLength + 1);
}

} // namespace

const char* sfx_refusal() {
    if (unclen < kPrgHeaderLength || sto[0] != kPrgMagic >> 8 || sto[1] != (kPrgMagic & 0xFF))
        return "it does not start with a GEMDOS program header (0x601A)";
    uint64_t image = uint64_t(field(kTextLengthAt)) + field(kDataLengthAt);
    uint64_t table = kPrgHeaderLength + image + field(kSymbolLengthAt);
    if (table > unclen) return "its text, data and symbol lengths run past the end of the file";
    if (sto[kAbsoluteFlagAt] | sto[kAbsoluteFlagAt + 1])
        return "it is marked as not relocatable, and the self-extracting program always relocates";
    if (image & 1) return "its text and data have an odd length";
    if (const char* why = relocation_refusal(image, table)) return why;
    if (sto[kBssLengthAt] != 0 || largest_gap(image) + std::max(bss24(), kStubMinBss) > kField24Max)
        return "its BSS is too large for the 24-bit length fields of the self-extracting program";
    return nullptr;
}

bool has_symbols() { return field(kSymbolLengthAt) != 0; }

void strip_symbols() {
    uint32_t start = kPrgHeaderLength + field(kTextLengthAt) + field(kDataLengthAt);
    uint32_t length = field(kSymbolLengthAt);
    std::copy(sto + start + length, sto + unclen, sto + start);
    std::fill_n(sto + unclen - length, length, 0);
    std::fill_n(sto + kSymbolLengthAt, 4, 0);
    unclen -= length;
}

uint32_t sfx_data_length() { return (clen + kFicHeaderLength + 3) & 0xFFFFFC; }

int64_t sfx_gap_original() {
    return even_down(int64_t(unclen) - sfx_data_length() + kOriginalSlack);
}

// Replays the C3 tokens in co for the largest lead of the output over the stream.
int64_t sfx_gap_stream() {
    int64_t in = 0, out = 0, lead = 0;
    while (in < int64_t(clen) && co[in] != 0) {
        uint8_t token = co[in];
        if (token < 0x80) in += 1 + token, out += token;
        else if (token < 0xC0) in += 2, out += (token & 0x3F) + 3;
        else in += 3, out += (token & 0x3F) + 4;
        lead = std::max(lead, out - in);
    }
    return even_up(lead - kStreamSlack);
}

int64_t sfx_gap_bss() {
    int64_t end = int64_t(field(kTextLengthAt)) + field(kDataLengthAt) + bss24();
    return even_up(end - sfx_data_length() - kStubTextLength);
}

int64_t sfx_gap() {
    return std::max({int64_t(0), sfx_gap_original(), sfx_gap_stream(), sfx_gap_bss()});
}

void maksfx_with_gap(int64_t g) {
    uint32_t l = sfx_data_length();
    uint32_t gap = uint32_t(g);  // a negative G wraps, as the 24-bit fields of the stub do
    put24(kStubDataLengthField, l);
    put24(kStubBssLengthField, gap + std::max(bss24(), kStubMinBss));
    put24(kStubDataEndField, l + kStubTextLength);
    put24(kStubMovedEndField, l + kStubTextLength + gap);
    put24(kStubLongwordsField, (l - kFicHeaderLength) / 4);
    std::fill_n(co + clen, kPaddingAndEndClear, 0);
    upos = sizeof sfxp + l + kRelocationEndLength;
}

void maksfx() { maksfx_with_gap(sfx_gap()); }
