/*
 * Runs a GEMDOS program on an emulated 68000 and reports how it ended. load() checks and relocates
 * the file, then lays out text, data, bss, base page and stack in the emulated RAM; run() starts
 * at the text and lets the hooks watch. A hook that ends the run stores its result in the Atari
 * object and asks Unicorn to stop, and run() then returns it. The program changes its own memory,
 * so a fresh run needs another load() first.
 */
#include "atari.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr uint32_t kPrgHeaderLength = 28;
constexpr uint32_t kTrap1 = 33;         // exception number of trap #1 (GEMDOS)
constexpr uint16_t kPterm = 0x4C;
constexpr uint32_t kNowhere = 0xFFFFFFF0;  // an end address execution never reaches
// Far more instructions than any test program with its unpacking needs; a stub that
// runs wild ends here instead of looping for ever.
constexpr uint64_t kInstructionLimit = 200'000'000;

// The caller makes sure that four bytes are there; nothing is checked here.
uint32_t be32(const std::vector<uint8_t>& b, uint64_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

void put32(std::vector<uint8_t>& b, uint64_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// For calls from load(), write() and the constructor; an exception must not pass through Unicorn's
// C code, so the hooks do without it.
void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

// Applies a GEMDOS relocation table to text+data loaded at text_start; "" or the fault.
std::string relocate(std::vector<uint8_t>& image, const std::vector<uint8_t>& prg, uint64_t table,
                     uint32_t text_start) {
    if (table + 4 > prg.size()) return "relocation table missing";
    uint64_t fix = be32(prg, table);
    // The first longword is the offset of the first fixup, and 0 means there are none.
    if (fix == 0) return "";
    for (uint64_t at = table + 4;;) {
        // `fix` counts from the start of the text, as image has no file header. Odd offsets are
        // refused because the 68000 cannot access a longword there.
        if (fix + 4 > image.size() || (fix & 1)) return "relocation outside text and data";
        // The stored addresses assume a text at 0, so adding the load address makes them real.
        put32(image, fix, be32(image, fix) + text_start);
        uint8_t step;
        do {
            if (at >= prg.size()) return "relocation table not ended";
            step = prg[at++];
            // A distance above 255 does not fit a byte: each 1 moves on by 254 without a fixup.
            // The bytes 1, 46 put the next fixup 300 further on; a 0 ends the table.
            if (step == 1) fix += 254;
        } while (step == 1);
        if (step == 0) return "";
        fix += step;
    }
}

} // namespace

// Static functions, since Unicorn calls back through plain C pointers; `user` is the Atari passed
// when the hook was added.
struct AtariHooks {
    static void stop(Atari* m, RunResult r) {
        m->result_ = std::move(r);
        m->stopped_ = true;
        uc_emu_stop(m->uc_);
    }

    static void interrupt(uc_engine* uc, uint32_t number, void* user) {
        auto* m = static_cast<Atari*>(user);
        uint32_t sp = m->stack_pointer();
        // The function word lies at the stack pointer with its argument after it: 00 4C 00 03 is
        // Pterm with exit code 3. Any other call or exception ends the run as Stop::Exception.
        std::vector<uint8_t> args = m->read(sp, 4);
        uint16_t function = uint16_t(args[0] << 8 | args[1]);
        if (number == kTrap1 && function == kPterm) {
            stop(m, {Stop::Pterm, args[2] << 8 | args[3], ""});
            return;
        }
        uint32_t pc = 0;
        uc_reg_read(uc, UC_M68K_REG_PC, &pc);
        stop(m, {Stop::Exception, 0,
                 "exception " + std::to_string(number) + " (function " + std::to_string(function) +
                     ") at " + std::to_string(pc)});
    }

    static void written(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user) {
        auto* m = static_cast<Atari*>(user);
        // Keeps the address just past the highest byte written: a longword at 0x20000 gives
        // 0x20004.
        m->write_end_ = std::max(m->write_end_, uint32_t(address + size));
    }

    static void entry(uc_engine*, uint64_t, uint32_t, void* user) {
        auto* m = static_cast<Atari*>(user);
        // The first pass is the start of the run itself; the second means the program has jumped
        // back to its load address.
        if (m->stop_at_entry_ && ++m->entries_ == 2) stop(m, {Stop::Entry, 0, ""});
    }
};

Atari::Atari() {
    check(uc_open(UC_ARCH_M68K, UC_MODE_BIG_ENDIAN, &uc_), "uc_open");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_M68K_M68000), "cpu model");
    check(uc_mem_map(uc_, 0, kRamSize, UC_PROT_ALL), "uc_mem_map");
    // Memory that load() does not set keeps this fill value.
    write(0, std::vector<uint8_t>(kRamSize, kRamFill));
    uc_hook hook;
    // A begin above the end (1, 0) is Unicorn's way to say "all addresses".
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&AtariHooks::interrupt), this, 1, 0),
          "interrupt hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&AtariHooks::entry), this,
                      kTextStart, kTextStart),
          "entry hook");
    // The end is inclusive, hence the -1; the stack room is left out so that pushes do not count
    // as output.
    check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&AtariHooks::written), this, kTextStart,
                      kHighTpa - kStackRoom - 1),
          "write hook");
}

Atari::~Atari() { uc_close(uc_); }

std::string Atari::load(const std::vector<uint8_t>& prg) {
    if (prg.size() < kPrgHeaderLength || prg[0] != 0x60 || prg[1] != 0x1A) return "not a program";
    // 64 bits wide, so the sums of these 32-bit lengths cannot wrap and slip past the checks
    // below.
    uint64_t tlen = be32(prg, 2), dlen = be32(prg, 6), blen = be32(prg, 10), slen = be32(prg, 14);
    uint64_t table = kPrgHeaderLength + tlen + dlen + slen;
    // The relocation table follows the symbols. Every refusal returns before the first write, so a
    // bad file leaves the machine as it was.
    if (table > prg.size()) return "lengths past the end of the file";
    if (kTextStart + tlen + dlen + blen > initial_stack_pointer()) return "not enough memory";

    std::vector<uint8_t> image(prg.begin() + kPrgHeaderLength, prg.begin() + kPrgHeaderLength + tlen + dlen);
    bool absolute = prg[26] | prg[27];
    if (!absolute) {
        std::string fault = relocate(image, prg, table, kTextStart);
        if (!fault.empty()) return fault;
    }
    std::vector<uint8_t> page(kBasePageSize, 0);
    uint32_t data_start = uint32_t(kTextStart + tlen), bss_start = uint32_t(data_start + dlen);
    for (auto [at, v] : {std::pair{kBpLowTpa, kBasePage}, {kBpHighTpa, kHighTpa}, {kBpTextStart, kTextStart},
                         {kBpTextLength, uint32_t(tlen)}, {kBpDataStart, data_start},
                         {kBpDataLength, uint32_t(dlen)}, {kBpBssStart, bss_start},
                         {kBpBssLength, uint32_t(blen)}})
        put32(page, at, v);
    write(kBasePage, page);
    write(kTextStart, image);
    // The bss has to be zero at the start, and RAM holds the fill value until now.
    write(bss_start, std::vector<uint8_t>(blen, 0));

    uint32_t sp = initial_stack_pointer();
    // A program finds its base page address at 4(sp), above the longword for a return address.
    write32(sp, 0);
    write32(sp + 4, kBasePage);
    check(uc_reg_write(uc_, UC_M68K_REG_A7, &sp), "stack pointer");
    return "";
}

RunResult Atari::run(bool stop_at_entry) {
    stop_at_entry_ = stop_at_entry;
    entries_ = 0;
    stopped_ = false;
    uc_err err = uc_emu_start(uc_, kTextStart, kNowhere, 0, kInstructionLimit);
    if (err != UC_ERR_OK) {
        uint32_t pc = 0;
        uc_reg_read(uc_, UC_M68K_REG_PC, &pc);
        return {Stop::Fault, 0, std::string(uc_strerror(err)) + " at " + std::to_string(pc)};
    }
    // No error and no hook asked to stop, so the instruction count ran out.
    if (!stopped_) return {Stop::Limit, 0, "instruction limit reached"};
    return result_;
}

// Reads zeros outside RAM: it is also called from the hooks, where nothing may throw.
std::vector<uint8_t> Atari::read(uint32_t at, uint32_t length) const {
    std::vector<uint8_t> bytes(length);
    if (length && uc_mem_read(uc_, at, bytes.data(), length) != UC_ERR_OK) bytes.assign(length, 0);
    return bytes;
}

uint32_t Atari::read32(uint32_t at) const { return be32(read(at, 4), 0); }

uint32_t Atari::stack_pointer() const {
    uint32_t sp = 0;
    uc_reg_read(uc_, UC_M68K_REG_A7, &sp);
    return sp;
}

void Atari::write(uint32_t at, const std::vector<uint8_t>& bytes) {
    // An empty block, such as a bss of length 0, is skipped; one outside RAM throws.
    if (!bytes.empty()) check(uc_mem_write(uc_, at, bytes.data(), bytes.size()), "uc_mem_write");
}

void Atari::write32(uint32_t at, uint32_t value) {
    std::vector<uint8_t> b(4);
    put32(b, 0, value);
    write(at, b);
}
