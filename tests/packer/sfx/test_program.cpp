/*
 * Builds GEMDOS programs piece by piece and works out what they must look like and return once
 * loaded. The add methods only collect bytes and pointer records; lengths and pointer values are
 * filled in when an image is asked for, since later additions move the sections. The file takes
 * its text and data from the image for address 0, and the expected exit code comes from the image
 * for the real address. The filler generators at the end give the same bytes for the same
 * arguments.
 */
#include "test_program.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>

#include "test_files.h"

namespace {

constexpr uint32_t kLengthsSize = 12;  // the checker's last 12 bytes: text, data, BSS lengths
// A table byte of 1 tells TOS to go on 254 bytes without relocating anything.
constexpr uint32_t kRelocationSkip = 254;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

void append32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
}

std::vector<uint8_t> checker_code() {
    std::vector<uint8_t> code = testfiles::read_file(CHECKER_BIN);
    // A file that cannot be opened reads as empty, so the size test catches that as well as a file
    // too short for the three lengths.
    if (code.size() < kLengthsSize) throw std::runtime_error(std::string("cannot read ") + CHECKER_BIN);
    return code;
}

} // namespace

TestProgram::TestProgram() : text_(checker_code()) {}

void TestProgram::add_text(const std::vector<uint8_t>& bytes) { text_.insert(text_.end(), bytes.begin(), bytes.end()); }

void TestProgram::add_data(const std::vector<uint8_t>& bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }

void TestProgram::add_pointer(Section in, Section section, uint32_t target) {
    std::vector<uint8_t>& bytes = in == Section::Text ? text_ : data_;
    // The 68000 reads longwords at even addresses only, so after 7 bytes one zero is added and the
    // pointer sits at offset 8.
    if (bytes.size() & 1) bytes.push_back(0);
    pointers_.push_back({in, uint32_t(bytes.size()), section, target});
    // The zero only holds the place; image() writes the value when all section lengths are known.
    append32(bytes, 0);
}

uint32_t TestProgram::section_start(Section s) const {
    switch (s) {
    case Section::Text: return 0;
    case Section::Data: return text_length();
    case Section::Bss: return text_length() + data_length();
    }
    return 0;
}

std::vector<uint8_t> TestProgram::text_with_lengths() const {
    std::vector<uint8_t> text = text_;
    // The lengths sit at the end of the checker code, not of the whole text, because add_text()
    // appends filler after them.
    size_t at = checker_code().size() - kLengthsSize;
    put32(text, at, text_length());
    put32(text, at + 4, data_length());
    put32(text, at + 8, bss_);
    return text;
}

std::vector<uint32_t> TestProgram::fixups() const {
    std::vector<uint32_t> at;
    for (const Pointer& p : pointers_) at.push_back(section_start(p.in) + p.at);
    // Pointers may be added in any order, but the relocation table can only step forward.
    std::sort(at.begin(), at.end());
    return at;
}

std::vector<uint8_t> TestProgram::image(uint32_t text_start) const {
    std::vector<uint8_t> image = text_with_lengths();
    image.insert(image.end(), data_.begin(), data_.end());
    for (const Pointer& p : pointers_)
        put32(image, section_start(p.in) + p.at, text_start + section_start(p.section) + p.target);
    return image;
}

std::vector<uint8_t> TestProgram::file() const {
    std::vector<uint8_t> prg(28, 0);
    prg[0] = 0x60;
    prg[1] = 0x1A;
    put32(prg, 2, text_length());
    put32(prg, 6, data_length());
    put32(prg, 10, bss_);
    put32(prg, 14, uint32_t(symbols_.size()));
    // With the text at 0 each pointer holds its offset from the text start, to which TOS adds the
    // load address.
    std::vector<uint8_t> unrelocated = image(0);
    prg.insert(prg.end(), unrelocated.begin(), unrelocated.end());
    prg.insert(prg.end(), symbols_.begin(), symbols_.end());

    std::vector<uint32_t> at = fixups();
    // The first fixup is a longword offset; 0 there means no relocation, and then no bytes follow.
    append32(prg, at.empty() ? 0 : at[0]);
    for (size_t i = 1; i < at.size(); ++i) {
        // Each later fixup is stored as its distance from the one before. A distance of 600 gives
        // the bytes 1, 1, 92, while 254 still fits in one byte. The rest is at least 1, so the
        // closing 0 cannot appear early.
        uint32_t gap = at[i] - at[i - 1];
        for (; gap > kRelocationSkip; gap -= kRelocationSkip) prg.push_back(1);
        prg.push_back(uint8_t(gap));
    }
    if (!at.empty()) prg.push_back(0);
    return prg;
}

// The sum runs over text, data and zeroed BSS, rotating left by 3 before each byte is added:
// 0x20000001 becomes 9. Relocated pointers are part of it, so the code depends on text_start. The
// two halves are then folded into 16 bits by XOR.
uint16_t TestProgram::exit_code(uint32_t text_start) const {
    std::vector<uint8_t> loaded = image(text_start);
    loaded.resize(loaded.size() + bss_, 0);
    uint32_t sum = 0;
    for (uint8_t b : loaded) sum = ((sum << 3) | (sum >> 29)) + b;
    return uint16_t((sum >> 16) ^ sum);
}

std::vector<uint8_t> random_bytes(uint32_t length, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> b(length);
    // The standard fixes the output of mt19937, so a seed gives the same bytes with every library.
    for (uint8_t& x : b) x = uint8_t(gen() >> 24);
    return b;
}

// The bytes of a 32-bit maximal-length shift register, 8 bits per byte: every 4-byte
// window is a different register state, so no C3 long match exists and short ones
// (3 bytes within 255) hardly ever.
std::vector<uint8_t> incompressible_bytes(uint32_t length, uint32_t seed) {
    uint32_t state = seed * 2654435761u + 1;  // any state but 0; seeds land far apart in the cycle
    std::vector<uint8_t> b(length);
    for (uint8_t& x : b) {
        for (int i = 0; i < 8; ++i)
            state = (state << 1) | (((state >> 31) ^ (state >> 21) ^ (state >> 1) ^ state) & 1);
        x = uint8_t(state);
    }
    return b;
}

std::vector<uint8_t> repeated_text(uint32_t length) {
    static const std::string kLine = "The quick brown fox jumps over the lazy dog; 0123456789.\n";
    std::vector<uint8_t> b(length);
    // The XOR value changes every 4096 bytes, so the text repeats closely within a block but
    // differs from block to block: at i = 4096 the line's '4' becomes '5'.
    for (uint32_t i = 0; i < length; ++i) b[i] = uint8_t(kLine[i % kLine.size()] ^ (i / 4096));
    return b;
}
