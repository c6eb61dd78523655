// Running a self-extracting program on the emulated 68000: loaded the way TOS loads
// it, the stub must hand over to the original program relocated at the text start,
// with its base page describing it and its BSS zeroed; the program then ends with its
// own code.
#include "sfx_check.h"

#include <algorithm>

// The bytes are big-endian, as in a GEMDOS header: 00 00 01 02 gives 258. b must hold at least at
// + 4 bytes.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

std::string describe(const RunResult& r) {
    switch (r.stop) {
    case Stop::Pterm: return "Pterm " + std::to_string(r.exit_code);
    case Stop::Entry: return "back at the text start";
    default: return r.what;
    }
}

// The program runs alone first and sets the standard; the .SFX then runs on a second machine and
// is compared at the hand-over and again at its end. The first difference found is returned, and
// *exit_code is written only once the unpacked program has ended by Pterm.
std::string sfx_fault(const std::vector<uint8_t>& sfx, const std::vector<uint8_t>& prg, int* exit_code) {
    Atari direct;
    std::string refused = direct.load(prg);
    if (!refused.empty()) return "TOS refuses the program: " + refused;
    uint32_t image = be32(prg, 2) + be32(prg, 6), bss = be32(prg, 10);
    // Image and base page are read before the run, as the program may change its own memory once
    // it starts.
    std::vector<uint8_t> want = direct.read(kTextStart, image);
    std::vector<uint8_t> want_page = direct.read(kBasePage, 32);
    RunResult plain = direct.run(false);
    if (plain.stop != Stop::Pterm) return "the program alone does not end: " + describe(plain);

    Atari m;
    refused = m.load(sfx);
    if (!refused.empty()) return "TOS refuses the .SFX: " + refused;
    // This run has to stop at the text start, so memory is compared before the program's own code
    // can alter it.
    RunResult r = m.run(true);
    if (r.stop != Stop::Entry) return "the stub did not hand over: " + describe(r);
    std::vector<uint8_t> got = m.read(kTextStart, image);
    auto diff = std::mismatch(want.begin(), want.end(), got.begin());
    if (diff.first != want.end()) return "text and data differ at offset " + std::to_string(diff.first - want.begin());
    std::vector<uint8_t> page = m.read(kBasePage, 32);
    for (uint32_t at = 0; at < 32; at += 4)
        if (be32(page, at) != be32(want_page, at))
            return "base-page field " + std::to_string(at) + " is " + std::to_string(be32(page, at)) +
                   ", not " + std::to_string(be32(want_page, at));
    std::vector<uint8_t> zeros = m.read(kTextStart + image, bss);
    auto dirty = std::find_if(zeros.begin(), zeros.end(), [](uint8_t b) { return b != 0; });
    if (dirty != zeros.end()) return "BSS byte " + std::to_string(dirty - zeros.begin()) + " is not zero";
    // GEMDOS starts a program with its base page address at 4(sp), so the stub must leave the
    // stack pointer where it found it.
    if (m.stack_pointer() != m.initial_stack_pointer() || m.read32(m.stack_pointer() + 4) != kBasePage)
        return "the stack does not hold the base page at 4(sp)";

    // The same machine goes on from the hand-over, now up to the program's end.
    r = m.run(false);
    if (r.stop != Stop::Pterm) return "the unpacked program does not end: " + describe(r);
    *exit_code = r.exit_code;
    if (r.exit_code != plain.exit_code)
        return "exit code " + std::to_string(r.exit_code) + ", alone " + std::to_string(plain.exit_code);
    return "";
}

