// GEMDOS programs built by the tests: the checker code (checker.s) at the text start,
// then text filler, data, BSS, an optional symbol table, and pointers in text and data
// that the relocation table makes absolute.
#pragma once
#include <cstdint>
#include <vector>

enum class Section { Text, Data, Bss };

class TestProgram {
public:
    TestProgram();  // the checker code alone, no data, no BSS

    void add_text(const std::vector<uint8_t>& bytes);
    void add_data(const std::vector<uint8_t>& bytes);
    // Appends to text or data (padded to an even offset) a longword pointing to
    // offset `target` of `section`, and its relocation.
    void add_pointer(Section in, Section section, uint32_t target);
    void set_bss(uint32_t length) { bss_ = length; }
    void set_symbols(const std::vector<uint8_t>& bytes) { symbols_ = bytes; }

    uint32_t text_length() const { return uint32_t(text_.size()); }
    uint32_t data_length() const { return uint32_t(data_.size()); }
    uint32_t bss_length() const { return bss_; }
    // The .PRG file: header, text, data, symbols, relocation table.
    std::vector<uint8_t> file() const;
    // Text and data as TOS leaves them when the text starts at text_start.
    std::vector<uint8_t> image(uint32_t text_start) const;
    // The Pterm code the checker ends with when loaded correctly at text_start.
    uint16_t exit_code(uint32_t text_start) const;

private:
    struct Pointer {
        Section in;
        uint32_t at;  // offset within its section
        Section section;
        uint32_t target;
    };
    uint32_t section_start(Section s) const;
    std::vector<uint8_t> text_with_lengths() const;
    std::vector<uint32_t> fixups() const;  // ascending offsets from the text start

    std::vector<uint8_t> text_, data_, symbols_;
    uint32_t bss_ = 0;
    std::vector<Pointer> pointers_;
};

// Deterministic filler: random bytes, bytes in which no 4 consecutive bytes repeat (so
// C3 finds no match), and a repeating text that packs well.
std::vector<uint8_t> random_bytes(uint32_t length, uint32_t seed);
std::vector<uint8_t> incompressible_bytes(uint32_t length, uint32_t seed);
std::vector<uint8_t> repeated_text(uint32_t length);
