// C4 self-extracting programs on the emulated 68000: every test program and the
// independent one run after the C4 stub unpacked them in place, inside the memory the
// .SFX asks for, which is at most 1 KiB over the program's own; the stub is no larger
// than the C3 one; and the c4 command writes the same .SFX with its lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "atari.h"
#include "c4.h"
#include "packer_state.h"
#include "program_cases.h"
#include "sfx.h"
#include "sfx_c4.h"
#include "sfx_c4_stub.h"
#include "sfx_check.h"
#include "sfx_maker.h"
#include "test_files.h"
#include "test_program.h"

namespace {

namespace fs = std::filesystem;
using testfiles::read_file;

constexpr uint32_t memory_over_program = 1024;

std::vector<uint8_t> fixture(const char* name) { return read_file(fs::path(SFX_FIXTURES) / name); }

TEST(C4Sfx, ProgramsRunAfterUnpackingInPlace) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.name);
        TestProgram p = c.build();
        const std::vector<uint8_t> prg = p.file();
        int code = -1;
        EXPECT_EQ(sfx_fault(make_sfx_c4(prg), prg, &code), "");
        EXPECT_EQ(code, p.exit_code(kTextStart));
    }
    const std::vector<uint8_t> prg = fixture("RELOC.PRG");
    int code = -1;
    EXPECT_EQ(sfx_fault(make_sfx_c4(prg), prg, &code), "");
}

// What the .SFX and then its program write lies inside the memory its header asks
// for, and that is at most 1 KiB over the program's text, data and BSS, whatever its
// BSS.
TEST(C4Sfx, StaysInsideTheMemoryItStates) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.name);
        TestProgram p = c.build();
        const std::vector<uint8_t> sfx = make_sfx_c4(p.file());
        const uint32_t needed = be32(sfx, 2) + be32(sfx, 6) + be32(sfx, 10);
        EXPECT_LE(needed, p.text_length() + p.data_length() + p.bss_length() + memory_over_program);
        Atari m;
        ASSERT_EQ(m.load(sfx), "");
        EXPECT_EQ(describe(m.run(true)), "back at the text start");
        EXPECT_EQ(describe(m.run(false)), describe({Stop::Pterm, p.exit_code(kTextStart), ""}));
        EXPECT_LE(m.write_end(), kTextStart + needed);
    }
}

// Where G comes from: the large program's output leads its stream, so the margin
// decides; the big BSS decides for its program.
TEST(C4Sfx, TheGapKeepsBothRules) {
    make_sfx_c4(large().file());
    const int64_t lead_gap = c4_sfx_gap();
    EXPECT_GT(lead_gap, 0);
    EXPECT_EQ(c4_sfx_margin(), c4_margin());
    make_sfx_c4(big_bss().file());
    EXPECT_GE(c4_sfx_gap(), int64_t(big_bss().bss_length()) - int64_t(clen) - 64);
}

// The C4 stub as assembled: its unpacker, written out for speed, within 320 bytes,
// and the code around it (header, moves, relocation, base page, clearing) no larger
// than around the C3 unpacker; its patched fields' top bytes 0.
TEST(C4Sfx, StubSizes) {
    std::map<std::string, uint32_t> c3 = testfiles::read_symbols(SFX_STUB_SYMBOLS);
    ASSERT_EQ(c3.count("unpack") + c3.count("unpacked"), 2u);
    const uint32_t c4_core = c4_stub_unpacked - c4_stub_unpack;
    EXPECT_LE(c4_core, 320u);
    EXPECT_LE(sizeof c4_stub - c4_core, sizeof sfxp - (c3["unpacked"] - c3["unpack"]));
    for (uint32_t field : {c4_stub_data_length_field, c4_stub_bss_length_field, c4_stub_moved_end_field})
        EXPECT_EQ(c4_stub[field - 1], 0);
}

// packer c4 on a program with symbols: its .FIC as it is, its .SFX as make_sfx_c4
// makes it (the symbols stripped), and each size line with its margin.
TEST(C4Sfx, CommandWritesRunningSfx) {
    const fs::path dir = testfiles::make_temp_dir("sfx_c4_cli");
    const std::vector<uint8_t> prg = symbols().file();
    testfiles::write_file(dir / "SYMS.PRG", prg);
    const std::string command = "cd '" + dir.string() + "' && '" PACKER_BIN "' c4 SYMS.PRG >out.txt 2>err.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> fic = read_file(dir / "SYMS.FIC");
    ASSERT_GE(fic.size(), 32u);
    EXPECT_EQ(fic[1], '4');
    const std::vector<uint8_t> sfx = read_file(dir / "SYMS.SFX");
    EXPECT_EQ(sfx, make_sfx_c4(prg, "SYMS.PRG"));
    int code = -1;
    EXPECT_EQ(sfx_fault(sfx, prg, &code), "");
    const std::vector<uint8_t> out = read_file(dir / "out.txt");
    EXPECT_EQ(std::string(out.begin(), out.end()).rfind("wrote SYMS.FIC\nwrote SYMS.SFX\nSYMS.SFX: ", 0), 0u);
    const std::vector<uint8_t> err = read_file(dir / "err.txt");
    const std::string lines(err.begin(), err.end());
    EXPECT_NE(lines.find("SYMS.FIC: " + std::to_string(prg.size()) + " -> " + std::to_string(fic.size()) + " bytes, "),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("SYMS.SFX: " + std::to_string(prg.size()) + " -> " + std::to_string(sfx.size()) + " bytes, "),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("bytes to spare\nSYMS.SFX"), std::string::npos) << lines;
    fs::remove_all(dir);
}

}  // namespace
