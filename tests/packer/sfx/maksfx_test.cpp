// The figures maksfx patches into the stub, the checks that refuse a program, and the
// removal of a symbol table; streams and headers are made by hand here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "packer_state.h"
#include "sfx.h"
#include "sfx_maker.h"
#include "test_program.h"

namespace {

uint32_t stub24(uint32_t at) { return (uint32_t(sfxp[at]) << 16) | (uint32_t(sfxp[at + 1]) << 8) | sfxp[at + 2]; }

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// A C3 stream written token by token into co; out counts the bytes it unpacks to.
struct Stream {
    uint32_t out = 0;
    void literal(uint32_t n) {
        co[clen++] = uint8_t(n);
        std::fill_n(co + clen, n, uint8_t(0x5A));
        clen += n;
        out += n;
    }
    void short_match(uint32_t length) {
        co[clen++] = uint8_t(0x80 | (length - 3));
        co[clen++] = 3;
        out += length;
    }
    void end() { co[clen++] = 0; }
};

Stream start_stream() {
    clen = 0;
    std::fill_n(co, 16, uint8_t(0xEE));
    return {};
}

// sto holds a program header with these lengths; unclen is the file length.
void set_program(uint32_t length, uint32_t text, uint32_t data, uint32_t bss) {
    std::fill_n(sto, 28, 0);
    sto[0] = 0x60;
    sto[1] = 0x1A;
    put32(sto + 2, text);
    put32(sto + 6, data);
    put32(sto + 10, bss);
    unclen = length;
}

// Replays co with the stub's positions, relative to the text start T: the stream is read
// from T + 262 + g and the program written from T - 28. Returns the least distance of the
// write position behind the read position after any token (negative: it overtook).
int64_t least_write_lag(int64_t g) {
    int64_t read = 262 + g, write = -28, least = read - write;
    for (uint32_t in = 0; in < clen && co[in] != 0;) {
        uint8_t token = co[in];
        uint32_t size = token < 0x80 ? 1 + token : token < 0xC0 ? 2 : 3;
        write += token < 0x80 ? token : (token & 0x3F) + (token < 0xC0 ? 3 : 4);
        in += size;
        read += size;
        least = std::min(least, read - write);
    }
    return least;
}

constexpr int64_t kRequiredLag = 16;

struct FigureCase {
    const char* name;
    uint32_t bss;         // the program's BSS length (header bytes 10..13)
    int64_t gap;          // G
    uint32_t bss_field;   // the stub's BSS length
};

// clen 100 and unclen 200 give L = 132 and the original G = 768; a BSS of 74565 bytes
// lies beyond the running copy at T + L + 230 + 768, so there the BSS rule sets G.
// The BSS field is G + 250 whatever the BSS: G covers the program's BSS already.
const FigureCase kFigureCases[] = {
    {"no BSS", 0, 768, 1018},
    {"BSS 00 00 80 takes the 250-byte minimum", 0x80, 768, 1018},
    {"BSS 01 23 45 moves the copy above it", 0x012345, 74376, 74376 + 250},
};

TEST(MaksfxFigures, Clen100Unclen200) {
    for (const FigureCase& c : kFigureCases) {
        SCOPED_TRACE(c.name);
        set_program(200, 100, 72, c.bss);
        Stream s = start_stream();
        s.literal(98);
        s.end();
        ASSERT_EQ(clen, 100u);
        maksfx();
        EXPECT_EQ(sfx_data_length(), 132u);
        EXPECT_EQ(sfx_gap_original(), 768);
        EXPECT_EQ(sfx_gap(), c.gap);
        EXPECT_EQ(stub24(7), 132u);
        EXPECT_EQ(stub24(11), c.bss_field);
        EXPECT_EQ(stub24(0x25), 362u);
        EXPECT_EQ(stub24(0x2D), 362u + c.gap);
        EXPECT_EQ(stub24(0x35), 25u);
        EXPECT_EQ(sfx_file_length(), 394u);
        EXPECT_EQ(sfx_file_length() - 290, 104u);  // the bytes of co in the file
        EXPECT_TRUE(std::all_of(co + 100, co + 108, [](unsigned char b) { return b == 0; }));
        EXPECT_EQ(sfxp[6] | sfxp[10] | sfxp[0x24] | sfxp[0x2C] | sfxp[0x34], 0);  // top bytes stay 0
    }
}

// A well-packed start then a long incompressible tail: the output leads the stream by
// 6399 bytes after the start, while the original G only leaves room at the end.
TEST(MaksfxGap, StreamLeadSetsGapWhereTheOriginalOneIsOvertaken) {
    Stream s = start_stream();
    s.literal(4);
    for (int i = 0; i < 100; ++i) s.short_match(66);
    for (int i = 0; i < 1000; ++i) s.literal(127);
    s.end();
    set_program(s.out, s.out - 28, 0, 0);
    ASSERT_EQ(unclen, 133604u);
    ASSERT_EQ(sfx_data_length(), 128240u);
    EXPECT_EQ(sfx_gap_original(), 6064);
    EXPECT_EQ(sfx_gap_stream(), 6126);
    EXPECT_EQ(sfx_gap(), 6126);
    EXPECT_LT(least_write_lag(sfx_gap_original()), 0);
    EXPECT_GE(least_write_lag(sfx_gap()), kRequiredLag);
    EXPECT_LE(least_write_lag(sfx_gap()), kRequiredLag + 1);  // the smallest even G that does
    maksfx();
    EXPECT_EQ(stub24(0x2D), 128240u + 230 + 6126);
}

// An incompressible program: the stream is longer than the program and the original G
// is negative, which would move the stream down over itself; the stub then moves nothing.
TEST(MaksfxGap, IncompressibleProgramGetsNoNegativeGap) {
    Stream s = start_stream();
    for (uint32_t left = 100000; left > 0; left -= std::min(left, 127u)) s.literal(std::min(left, 127u));
    s.end();
    set_program(s.out, s.out - 28, 0, 0);
    ASSERT_EQ(clen, 100789u);
    EXPECT_EQ(sfx_gap_original(), -124);
    EXPECT_EQ(sfx_gap(), 0);
    EXPECT_GE(least_write_lag(0), kRequiredLag);
    maksfx();
    EXPECT_EQ(stub24(0x25), stub24(0x2D));
    EXPECT_EQ(stub24(11), 250u);
}

// The running copy of the unpacker (at T + L + 230 + G) must lie above the program's BSS.
TEST(MaksfxGap, BssRuleKeepsTheRunningCopyAboveTheBss) {
    for (uint32_t bss : {0u, 1000u, 4097u, 300000u}) {
        SCOPED_TRACE(bss);
        Stream s = start_stream();
        s.literal(60);
        s.end();
        set_program(60, 20, 12, bss);
        EXPECT_GE(int64_t(sfx_data_length()) + 230 + sfx_gap(), int64_t(32) + bss);
        EXPECT_EQ(sfx_gap() % 2, 0);
    }
}

// A small valid program and the ways a file with a PRG name can fail to be one.
struct RefusalCase {
    const char* name;
    void (*spoil)(std::vector<uint8_t>&);
    const char* reason;  // nullptr: accepted
};

void put_be32(std::vector<uint8_t>& b, size_t at, uint32_t v) { put32(b.data() + at, v); }

TestProgram refusal_program() {
    TestProgram p;
    p.add_text(repeated_text(300));
    p.add_pointer(Section::Text, Section::Data, 0);
    p.add_data(repeated_text(40));
    p.add_pointer(Section::Data, Section::Bss, 8);
    p.set_bss(100);
    return p;
}

uint32_t table_at() {
    TestProgram p = refusal_program();
    return 28 + p.text_length() + p.data_length();
}

const RefusalCase kRefusalCases[] = {
    {"valid", [](std::vector<uint8_t>&) {}, nullptr},
    {"no magic", [](std::vector<uint8_t>& f) { f[1] = 0x1B; }, "it does not start with a GEMDOS program header (0x601A)"},
    {"shorter than a header", [](std::vector<uint8_t>& f) { f.resize(20); },
     "it does not start with a GEMDOS program header (0x601A)"},
    {"text past the end", [](std::vector<uint8_t>& f) { put_be32(f, 2, uint32_t(f.size())); },
     "its text, data and symbol lengths run past the end of the file"},
    {"symbols past the end", [](std::vector<uint8_t>& f) { put_be32(f, 14, 0xFFFFFFF0); },
     "its text, data and symbol lengths run past the end of the file"},
    {"absolute", [](std::vector<uint8_t>& f) { f[27] = 1; },
     "it is marked as not relocatable, and the self-extracting program always relocates"},
    {"odd data length", [](std::vector<uint8_t>& f) { put_be32(f, 6, 39); },
     "its text and data have an odd length"},
    {"no relocation table", [](std::vector<uint8_t>& f) { f.resize(table_at() + 2); },
     "its relocation table runs past the end of the file"},
    {"relocation table not ended", [](std::vector<uint8_t>& f) { f.pop_back(); },
     "its relocation table runs past the end of the file"},
    {"fixup past the data", [](std::vector<uint8_t>& f) { f[f.size() - 2] = 200; },
     "its relocation table fixes a longword outside its text and data or at an odd offset"},
    {"odd fixup", [](std::vector<uint8_t>& f) { f[f.size() - 2] -= 1; },
     "its relocation table fixes a longword outside its text and data or at an odd offset"},
    {"first fixup outside", [](std::vector<uint8_t>& f) { put_be32(f, table_at(), 0x10000); },
     "its relocation table fixes a longword outside its text and data or at an odd offset"},
    {"BSS beyond 24 bits", [](std::vector<uint8_t>& f) { f[10] = 1; },
     "its BSS is too large for the 24-bit length fields of the self-extracting program"},
    {"BSS field would pass 24 bits", [](std::vector<uint8_t>& f) { put_be32(f, 10, 0xFFFF00); },
     "its BSS is too large for the 24-bit length fields of the self-extracting program"},
    {"a BSS of 16 MiB less 64 KiB still fits", [](std::vector<uint8_t>& f) { put_be32(f, 10, 0xFF0000); }, nullptr},
};

TEST(SfxRefusal, ProgramChecks) {
    for (const RefusalCase& c : kRefusalCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = refusal_program().file();
        c.spoil(file);
        load_sto(file);
        const char* why = sfx_refusal();
        EXPECT_EQ(why ? std::string(why) : "accepted", c.reason ? std::string(c.reason) : "accepted");
    }
}

// Stripping gives the same file as the program built without symbols, and clears the
// bytes it frees so that packing depends on the program alone.
TEST(StripSymbols, LeavesTheProgramWithoutItsTable) {
    TestProgram plain = refusal_program();
    TestProgram with_symbols = plain;
    with_symbols.set_symbols(random_bytes(14 * 25, 7));
    std::vector<uint8_t> want = plain.file();

    load_sto(with_symbols.file());
    ASSERT_TRUE(has_symbols());
    strip_symbols();
    EXPECT_FALSE(has_symbols());
    ASSERT_EQ(unclen, want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), sto));
    EXPECT_TRUE(std::all_of(sto + unclen, sto + unclen + 14 * 25 + sto_reach, [](unsigned char b) { return b == 0; }));
}

} // namespace
