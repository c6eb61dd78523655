// Self-extracting programs run on an emulated 68000. Loaded the way TOS loads them, the
// stub must hand over to the original program relocated at the text start, with its
// base page describing it and its BSS zeroed; the program then ends with its own code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "atari.h"
#include "sfx_check.h"
#include "best_parse.h"
#include "packer_state.h"
#include "program_cases.h"
#include "sfx.h"
#include "sfx_maker.h"
#include "test_files.h"
#include "test_program.h"

namespace {

TEST(SfxRun, TestProgramsEndWithTheirChecksumWhenLoadedByTos) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.name);
        TestProgram p = c.build();
        Atari m;
        ASSERT_EQ(m.load(p.file()), "");
        RunResult r = m.run(false);
        EXPECT_EQ(describe(r), describe({Stop::Pterm, p.exit_code(kTextStart), ""}));
    }
}

// The loaded base page with a wrong text length fails the checker's own test, so an
// exit code that matches means the base page was right.
TEST(SfxRun, CheckerNoticesAWrongBasePage) {
    TestProgram p = relocations();
    std::vector<uint8_t> file = p.file();
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put(2, p.text_length() + 2);  // the data starts 2 bytes later, the BSS where it was
    put(6, p.data_length() - 2);
    Atari m;
    ASSERT_EQ(m.load(file), "");
    EXPECT_EQ(describe(m.run(false)), "Pterm " + std::to_string(0xFF00 | 0x02 | 0x04 | 0x08));
}

// With the streams of the scan and of the shortest parse (--best), whose tokens lead
// the stream differently.
TEST(SfxRun, ProgramsRunAfterUnpacking) {
    for (const ProgramCase& c : kPrograms)
        for (void (*pack)() : {pacc3, pacc3_best}) {
            SCOPED_TRACE(std::string(c.name) + (pack == pacc3 ? "" : ", best"));
            TestProgram p = c.build();
            std::vector<uint8_t> prg = p.file();
            std::vector<uint8_t> sfx = make_sfx(prg, "TEST.PRG", pack);
            EXPECT_EQ(sfx.size(), sfx_data_length() + 262);
            int code = -1;
            EXPECT_EQ(sfx_fault(sfx, prg, &code), "");
            EXPECT_EQ(code, p.exit_code(kTextStart));
        }
}

// The figures of the packer's memory line: what the .SFX and then the program it
// unpacked write lies inside the memory the line states above the base page, and
// "the program alone" is its text, data and BSS.
TEST(SfxRun, StaysInsideTheMemoryItStates) {
    for (const ProgramCase& c : kPrograms)
        for (void (*pack)() : {pacc3, pacc3_best}) {
            SCOPED_TRACE(std::string(c.name) + (pack == pacc3 ? "" : ", best"));
            TestProgram p = c.build();
            std::vector<uint8_t> sfx = make_sfx(p.file(), "TEST.PRG", pack);
            EXPECT_EQ(program_memory(), p.text_length() + p.data_length() + p.bss_length());
            const uint32_t needed = sfx_memory();
            EXPECT_EQ(needed, be32(sfx, 2) + be32(sfx, 6) + be32(sfx, 10));
            Atari m;
            ASSERT_EQ(m.load(sfx), "");
            EXPECT_EQ(describe(m.run(true)), "back at the text start");
            EXPECT_EQ(describe(m.run(false)), describe({Stop::Pterm, p.exit_code(kTextStart), ""}));
            EXPECT_GT(m.write_end(), kTextStart);
            EXPECT_LE(m.write_end(), kTextStart + needed);
        }
}

// What makes each of these programs a case: checked on the payload that was packed.
TEST(SfxRun, ProgramsHaveWhatTheyStandFor) {
    make_sfx(large().file());
    EXPECT_GT(unclen, 300000u);
    EXPECT_GT(sfx_gap_stream(), sfx_gap_original());
    make_sfx(incompressible().file());
    EXPECT_GT(clen, unclen);
    EXPECT_LT(sfx_gap_original(), 0);
    make_sfx(big_bss().file());
    EXPECT_GT(big_bss().bss_length(), 100 * clen);
    EXPECT_GT(sfx_gap_bss(), sfx_gap_original());
}

// The original design's G, and its payload with the symbol table, on the programs
// that show its three faults; the same programs run with maksfx (above).
TEST(SfxRun, OriginalDesignFails) {
    struct Fault {
        const char* name;
        TestProgram (*build)();
        const char* fault_prefix;
    };
    const Fault kFaults[] = {
        {"negative G moves the stream down over itself", incompressible, ""},
        {"the output overtakes the stream", large, ""},
        {"the symbol table stays in the BSS", symbols, "BSS byte "},
        {"the stub's code stays in the BSS", big_bss, "BSS byte "},
    };
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        std::vector<uint8_t> prg = f.build().file();
        int code = -1;
        std::string fault = sfx_fault(make_sfx_original(prg), prg, &code);
        SCOPED_TRACE(fault);
        EXPECT_NE(fault, "");
        EXPECT_EQ(fault.rfind(f.fault_prefix, 0), 0u);
    }
}

using testfiles::read_file;

std::vector<uint8_t> fixture(const char* name) { return read_file(std::filesystem::path(SFX_FIXTURES) / name); }

// A program of another author's: its own checks (high byte of the exit code) pass
// when TOS loads it, and its .SFX ends with the same code.
TEST(SfxRun, IndependentTestProgram) {
    std::vector<uint8_t> prg = fixture("RELOC.PRG");
    ASSERT_EQ(prg.size(), 2069u);
    Atari m;
    ASSERT_EQ(m.load(prg), "");
    RunResult alone = m.run(false);
    ASSERT_EQ(alone.stop, Stop::Pterm);
    EXPECT_EQ(alone.exit_code >> 8, 0);
    int code = -1;
    EXPECT_EQ(sfx_fault(make_sfx(prg), prg, &code), "");
    EXPECT_EQ(code, alone.exit_code);
}

// The command line's "c3": a program with symbols gets its .FIC as it is and a .SFX
// that runs; a file named .PRG that is no program gets its .FIC and the reason why
// there is no .SFX.
TEST(SfxRun, PackerCommandWritesRunningSfx) {
    namespace fs = std::filesystem;
    const fs::path dir = testfiles::make_temp_dir("sfx_cli");
    std::vector<uint8_t> prg = symbols().file();
    testfiles::write_file(dir / "SYMS.PRG", prg);
    std::ofstream(dir / "notes.prg") << "not a program";
    std::string command = "cd '" + dir.string() + "' && '" PACKER_BIN "' c3 SYMS.PRG notes.prg >out.txt 2>err.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);

    std::vector<uint8_t> fic = read_file(dir / "SYMS.FIC");
    ASSERT_GE(fic.size(), 32u);
    EXPECT_EQ(uint32_t(fic[6] << 24 | fic[7] << 16 | fic[8] << 8 | fic[9]), prg.size());
    std::vector<uint8_t> sfx = read_file(dir / "SYMS.SFX");
    EXPECT_EQ(sfx, make_sfx(prg, "SYMS.PRG"));
    int code = -1;
    EXPECT_EQ(sfx_fault(sfx, prg, &code), "");

    TestProgram p = symbols();
    const std::string memory_line = "SYMS.SFX: " + std::to_string(sfx.size()) + " bytes, needs " +
                                    std::to_string(be32(sfx, 2) + be32(sfx, 6) + be32(sfx, 10)) +
                                    " bytes of memory above its base page (the program alone: " +
                                    std::to_string(p.text_length() + p.data_length() + p.bss_length()) + ")\n";
    std::vector<uint8_t> out = read_file(dir / "out.txt");
    EXPECT_EQ(std::string(out.begin(), out.end()),
              "wrote SYMS.FIC\nwrote SYMS.SFX\n" + memory_line + "wrote NOTES.FIC\n");

    EXPECT_TRUE(fs::exists(dir / "NOTES.FIC"));
    EXPECT_FALSE(fs::exists(dir / "NOTES.SFX"));
    std::vector<uint8_t> err = read_file(dir / "err.txt");
    const std::string err_text(err.begin(), err.end());
    EXPECT_NE(err_text.find("it does not start with a GEMDOS program header (0x601A)"), std::string::npos);
    EXPECT_NE(err_text.find("SYMS.SFX: " + std::to_string(prg.size()) + " -> " + std::to_string(sfx.size()) + " bytes, "),
              std::string::npos);
    fs::remove_all(dir);
}

} // namespace
