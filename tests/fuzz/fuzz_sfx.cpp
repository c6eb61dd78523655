// Arbitrary bytes named as an Atari program through the C3 and the C4 command: the header
// checks, the relocation walk, the symbol stripping and the stub patching all see
// them. The command must refuse them, or write a packed file and a self-extracting
// program that TOS loads and whose stub, run on an emulated 68000, hands over to
// exactly what TOS makes of the program itself: the same relocated text and data,
// a zeroed BSS and the base page describing them, having written nothing beyond the
// memory its header asks for. The program's first word is made a
// branch to itself: the emulator translates the code at the text start before its
// hook stops the run there, and its translator is not made for arbitrary bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "atari.h"
#include "commands.h"
#include "fuzz_support.h"

namespace {

constexpr char input_name[] = "in.PRG";
constexpr char sfx_name[] = "IN.SFX";
constexpr std::uint32_t compared_page_bytes = 32;  // TPA, text, data and BSS fields
constexpr std::size_t prg_header = 28;
constexpr std::uint8_t branch_to_itself[] = {0x60, 0xFE};  // bra.s *

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::vector<std::uint8_t> read_back(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

void check_sfx(const std::vector<std::uint8_t>& prg) {
    const std::vector<std::uint8_t> sfx = read_back(sfx_name);
    Atari direct;
    // A program too large for the emulated memory says nothing about the stub.
    if (!direct.load(prg).empty()) return;
    const std::uint32_t image = be32(prg, 2) + be32(prg, 6);
    const std::uint32_t bss = be32(prg, 10);
    if (image < sizeof branch_to_itself) return;  // nothing of the program's own to stop at

    Atari m;
    if (std::string refused = m.load(sfx); !refused.empty()) fault("TOS refuses the .SFX: " + refused);
    const RunResult r = m.run(true);
    if (r.stop != Stop::Entry) fault("the stub did not hand over: " + r.what);
    if (m.read(kTextStart, image) != direct.read(kTextStart, image)) fault("text and data differ");
    if (m.read(kBasePage, compared_page_bytes) != direct.read(kBasePage, compared_page_bytes))
        fault("the base page differs");
    const std::vector<std::uint8_t> cleared = m.read(kTextStart + image, bss);
    if (std::any_of(cleared.begin(), cleared.end(), [](std::uint8_t b) { return b != 0; }))
        fault("the BSS is not cleared");
    if (m.stack_pointer() != m.initial_stack_pointer() || m.read32(m.stack_pointer() + 4) != kBasePage)
        fault("the stack does not hold the base page at 4(sp)");
    if (m.write_end() > kTextStart + be32(sfx, 2) + be32(sfx, 6) + be32(sfx, 10))
        fault("the stub wrote beyond the memory its header asks for");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const InScratch here;
    std::vector<std::uint8_t> prg(data, data + size);
    if (prg.size() >= prg_header + sizeof branch_to_itself)
        std::copy(std::begin(branch_to_itself), std::end(branch_to_itself), prg.begin() + prg_header);
    write_input(input_name, prg.data(), prg.size());
    for (CommandResult (*command)(const std::string&) : {+[](const std::string& path) { return pack_file_c3(path); },
                                                         pack_file_c4}) {
        std::remove(sfx_name);
        const CommandResult result = command(input_name);
        if (!result.ok) fault("the command failed: " + result.message);
        if (std::any_of(result.written.begin(), result.written.end(),
                        [](const WrittenFile& file) { return file.name == sfx_name; }))
            check_sfx(prg);
        remove_outputs(result.written);
    }
    return 0;
}
