// An emulated 68000 with RAM and the two parts of TOS that the tests need: loading a
// GEMDOS program the way Pexec does, and ending it with Pterm.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct uc_struct;

constexpr uint32_t kRamSize = 32u << 20;
constexpr uint32_t kBasePage = 0x2A300;  // not a round address, so a wrong relocation shows
constexpr uint32_t kBasePageSize = 256;
constexpr uint32_t kTextStart = kBasePage + kBasePageSize;
constexpr uint32_t kHighTpa = kRamSize - 0x1000;  // end of the program's memory; its stack is below
constexpr uint32_t kStackRoom = 0x10000;  // below kHighTpa: the stack, not counted by write_end()
constexpr uint8_t kRamFill = 0xA5;  // what memory holds before a program is loaded

// Base-page fields (32-bit, big-endian).
constexpr uint32_t kBpLowTpa = 0, kBpHighTpa = 4, kBpTextStart = 8, kBpTextLength = 12,
                   kBpDataStart = 16, kBpDataLength = 20, kBpBssStart = 24, kBpBssLength = 28;

enum class Stop { Pterm, Entry, Exception, Fault, Limit };

struct RunResult {
    Stop stop;
    int exit_code;     // the Pterm code, for Stop::Pterm
    std::string what;  // what went wrong otherwise
};

class Atari {
public:
    Atari();
    ~Atari();
    Atari(const Atari&) = delete;
    Atari& operator=(const Atari&) = delete;

    // Loads a program at kBasePage: base page, text and data after it, relocation, BSS
    // cleared, 4(sp) = base page. Returns an empty string, or why TOS would refuse it.
    std::string load(const std::vector<uint8_t>& prg);
    // Runs from the text start; with stop_at_entry it stops when execution comes back to
    // the text start (a self-extracting program handing over to what it unpacked), so
    // that the next run starts that program.
    RunResult run(bool stop_at_entry);

    std::vector<uint8_t> read(uint32_t at, uint32_t length) const;
    uint32_t read32(uint32_t at) const;
    uint32_t stack_pointer() const;
    // One past the highest byte that a run wrote from the text start up to the
    // stack's 64 KiB below kHighTpa; kTextStart when it wrote none there.
    uint32_t write_end() const { return write_end_; }
    uint32_t initial_stack_pointer() const { return kHighTpa - 8; }

private:
    void write(uint32_t at, const std::vector<uint8_t>& bytes);
    void write32(uint32_t at, uint32_t value);

    uc_struct* uc_ = nullptr;
    bool stop_at_entry_ = false;
    int entries_ = 0;
    uint32_t write_end_ = kTextStart;
    RunResult result_{};
    bool stopped_ = false;

    friend struct AtariHooks;
};
