// The test programs on a cycle-exact ST and STE (Hatari, without a TOS ROM): each
// one as it is, as .SFX of the described scan's and of the shortest (--best) C3
// stream and as C4 .SFX, started by launcher.s at two memory layouts, must end with the exit code
// that its own checks give at that layout's text start.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "best_parse.h"
#include "program_cases.h"
#include "sfx_maker.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;

// A machine and where the launcher puts the program: its base page (also in the
// launcher's build, with the top of the program's memory below the RAM size here).
struct Layout {
    const char* name;
    const char* machine;
    int memory_mib;
    std::uint32_t base_page;
    const char* launcher;
};
const Layout layouts[] = {
    {"st_1mib_base_page_0x1000", "st", 1, LOW_BASE_PAGE, LOW_LAUNCHER},
    {"ste_4mib_base_page_high", "ste", 4, HIGH_BASE_PAGE, HIGH_LAUNCHER},
};

constexpr std::uint32_t base_page_size = 256;
constexpr const char* pterm_line = "GEMDOS 0x4C Pterm(";
// An exception ends Hatari through a Pterm(1) of its own, after this message.
constexpr const char* exception_line = "Unhandled exception";

struct HatariRun {
    int exit_code;       // -1: no Pterm of the program's in the trace
    std::string output;  // Hatari's output, for the failure message
};

// Starts the launcher on program in a folder of its own; the exit code is read from
// the GEMDOS trace, which gives the whole 16-bit Pterm value (as a signed number).
HatariRun run_on_hatari(const Layout& layout, const Bytes& program) {
    const fs::path dir = testfiles::make_temp_dir("hatari");
    fs::copy_file(layout.launcher, dir / "LAUNCH.PRG");
    testfiles::write_file(dir / "TARGET.PRG", program);
    testfiles::write_file(dir / "hatari.cfg", {});
    const std::string command = "cd '" + dir.string() +
                                "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" HATARI_BIN
                                "' --configfile hatari.cfg --tos none --machine " +
                                layout.machine + " --memsize " + std::to_string(layout.memory_mib) +
                                " --conout 2 --fast-forward on --sound off --run-vbls 3000 --trace gemdos"
                                " --log-level error LAUNCH.PRG >output.txt 2>&1";
    std::system(command.c_str());
    const Bytes text = testfiles::read_file(dir / "output.txt");
    HatariRun run{-1, std::string(text.begin(), text.end())};
    const std::size_t at = run.output.rfind(pterm_line);
    if (at != std::string::npos && run.output.find(exception_line) == std::string::npos)
        run.exit_code = std::atoi(run.output.c_str() + at + std::strlen(pterm_line)) & 0xFFFF;
    fs::remove_all(dir);
    return run;
}

struct HatariCase {
    const char* program;
    std::function<Bytes()> file;
    // The exit code at this text start; -1 when only the plain run can tell.
    std::function<int(std::uint32_t text_start)> exit_code;
};

std::vector<HatariCase> hatari_cases() {
    std::vector<HatariCase> cases;
    for (const ProgramCase& c : kPrograms)
        cases.push_back({c.name, [&c] { return c.build().file(); },
                         [&c](std::uint32_t text_start) { return int(c.build().exit_code(text_start)); }});
    cases.push_back({"RELOC.PRG", [] { return testfiles::read_file(fs::path(SFX_FIXTURES) / "RELOC.PRG"); },
                     [](std::uint32_t) { return -1; }});
    return cases;
}

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class Hatari : public testing::TestWithParam<std::tuple<int, Layout>> {};

TEST_P(Hatari, PlainAndSelfExtractingRunsEndAlike) {
    if (!fs::exists(HATARI_BIN))
        GTEST_SKIP() << "hatari is not installed (the Debian package hatari, which scripts/install-deps.sh "
                        "installs): the programs are not run on an emulated ST";
    const HatariCase c = hatari_cases()[std::get<0>(GetParam())];
    const Layout& layout = std::get<1>(GetParam());
    const Bytes prg = c.file();
    const Bytes greedy = make_sfx(prg, "TARGET.PRG", pacc3);
    const Bytes best = make_sfx(prg, "TARGET.PRG", pacc3_best);
    const Bytes c4 = make_sfx_c4(prg, "TARGET.PRG");
    auto plain_run = std::async(std::launch::async, run_on_hatari, layout, prg);
    auto greedy_run = std::async(std::launch::async, run_on_hatari, layout, greedy);
    auto best_run = std::async(std::launch::async, run_on_hatari, layout, best);
    auto c4_run = std::async(std::launch::async, run_on_hatari, layout, c4);
    const HatariRun plain = plain_run.get();
    int want = c.exit_code(layout.base_page + base_page_size);
    if (want < 0) {
        want = plain.exit_code;
        EXPECT_EQ(want >> 8, 0) << "the program's own checks fail:\n" << plain.output;  // RELOC.PRG's checks
    }
    EXPECT_EQ(plain.exit_code, want) << "plain:\n" << plain.output;
    for (auto* run : {&greedy_run, &best_run, &c4_run}) {
        const HatariRun r = run->get();
        EXPECT_EQ(r.exit_code, want) << (run == &greedy_run ? ".SFX:\n" : run == &best_run ? ".SFX of --best:\n" : "C4 .SFX:\n")
                                     << r.output;
    }
}

// The original design's .SFX (its G, the symbol table kept) of the programs that
// show its faults ends differently on the ST too, so the runs above can fail.
TEST(HatariOriginalDesign, FaultsShowOnTheSt) {
    if (!fs::exists(HATARI_BIN)) GTEST_SKIP() << "hatari is not installed";
    const Layout& layout = layouts[0];
    const ProgramCase faulty[] = {
        {"incompressible", incompressible}, {"large", large}, {"symbols", symbols}, {"big BSS", big_bss}};
    std::vector<std::future<HatariRun>> runs;
    for (const ProgramCase& c : faulty)
        runs.push_back(std::async(std::launch::async, run_on_hatari, layout, make_sfx_original(c.build().file())));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const HatariRun r = runs[i].get();
        EXPECT_NE(r.exit_code, int(faulty[i].build().exit_code(layout.base_page + base_page_size)))
            << faulty[i].name << ":\n" << r.output;
    }
}

std::uint32_t be32_at(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Text + data + BSS from a program header.
std::uint32_t memory_asked(const Bytes& program) { return be32_at(program, 2) + be32_at(program, 6) + be32_at(program, 10); }

// A .SFX asks TOS for its program's memory and the 250 bytes of the unpacker's running
// copy, not for the program's BSS once more, so on a 1 MiB ST it runs wherever its
// program runs, and is refused (the launcher's step 9, as Pexec refuses a program that
// does not fit) where its program is. A .SFX with the BSS field of the original rule,
// G + the program's BSS, is refused at 640 KiB, where the program runs.
TEST(HatariBss, SfxLoadsWhereItsProgramLoads) {
    if (!fs::exists(HATARI_BIN)) GTEST_SKIP() << "hatari is not installed";
    const Layout& layout = layouts[0];
    constexpr int refused = 0x7E09;
    const struct {
        std::uint32_t bss;
        bool fits, fits_with_original_field;
    } cases[] = {{256 * 1024, true, true}, {640 * 1024, true, false}, {1024 * 1024, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bss);
        const TestProgram p = with_bss(c.bss);
        const Bytes prg = p.file();
        const Bytes sfx = make_sfx(prg, "TARGET.PRG", pacc3);
        EXPECT_LE(memory_asked(sfx), memory_asked(prg) + 252);  // + 250, G even
        Bytes original_field = sfx;
        const std::uint32_t bss_field = be32_at(sfx, 10) - 250 + c.bss;
        for (int i = 0; i < 4; ++i) original_field[10 + i] = std::uint8_t(bss_field >> (24 - 8 * i));
        auto plain_run = std::async(std::launch::async, run_on_hatari, layout, prg);
        auto sfx_run = std::async(std::launch::async, run_on_hatari, layout, sfx);
        auto original_run = std::async(std::launch::async, run_on_hatari, layout, original_field);
        // The C4 .SFX asks for at most 1 KiB more than the program, so it fits where the program does.
        const Bytes c4 = make_sfx_c4(prg, "TARGET.PRG");
        EXPECT_LE(memory_asked(c4), memory_asked(prg) + 1024);
        auto c4_run = std::async(std::launch::async, run_on_hatari, layout, c4);
        const int want = c.fits ? int(p.exit_code(layout.base_page + base_page_size)) : refused;
        const HatariRun plain = plain_run.get(), with_sfx = sfx_run.get(), original = original_run.get();
        EXPECT_EQ(plain.exit_code, want) << "plain:\n" << plain.output;
        EXPECT_EQ(with_sfx.exit_code, want) << ".SFX:\n" << with_sfx.output;
        EXPECT_EQ(original.exit_code, c.fits_with_original_field ? want : refused) << "original BSS field:\n"
                                                                                   << original.output;
        const HatariRun c4_sfx = c4_run.get();
        EXPECT_EQ(c4_sfx.exit_code, want) << "C4 .SFX:\n" << c4_sfx.output;
        std::printf("BSS %u: program asks %u bytes, .SFX %u (%u with the original field), C4 .SFX %u, "
                    "exit codes %#x / %#x / %#x / %#x\n",
                    c.bss, memory_asked(prg), memory_asked(sfx), memory_asked(original_field), memory_asked(c4),
                    plain.exit_code, with_sfx.exit_code, original.exit_code, c4_sfx.exit_code);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Hatari,
                         testing::Combine(testing::Range(0, int(hatari_cases().size())), testing::ValuesIn(layouts)),
                         [](const auto& info) {
                             std::string name = std::string(hatari_cases()[std::get<0>(info.param)].program) + "_" +
                                                std::get<1>(info.param).name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
