// Whole runs of the packer's command line: every file each command writes must
// have the SHA-256 digest worked out independently for the same input, the
// self-extracting programs included.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "packer_test_support.h"

namespace {

namespace fs = std::filesystem;

using testfiles::Digest;

struct GoldenCase {
    const char* name;
    const char* command;
    fs::path input;         // empty: the three bytes "ABC"
    const char* stored_as;  // the input's name in the folder: names enter the headers
    std::vector<Digest> files;
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

const fs::path reloc_prg = fs::path(SFX_FIXTURES) / "RELOC.PRG";

const std::vector<GoldenCase> golden_cases = {
    {"c2_chelsea", "c2", sample("chelsea.bmp"), "CHELSEA.BMP",
     {{"CHELSEA.FIC", "1cf2028df1b651b002ed207ab3ec1cfd883e2566dd3c5be0c831b01642daeee5"}}},
    {"c3_chelsea", "c3", sample("chelsea.bmp"), "CHELSEA.BMP",
     {{"CHELSEA.FIC", "4c4e994a5272842922a03c70a08fcb6b31e4993f6de1e161847b37dd9270fa1c"}}},
    {"c3_overscan", "c3", sample("coffee_overscan.bmp"), "COFFEE_O.BMP",
     {{"COFFEE_O.FIC", "b7be446b4a90618d1ceb17f6a144866b3787861787d0da749b2fcd80040fbbfc"}}},
    {"c2_pic16", "c2", sample("chelsea16.bmp"), "PIC16.BMP",
     {{"PIC16.FIC", "3a5fb3348e7dcb222ade84a9b298298a736b145d2a7011c4cec800ce56106f70"}}},
    {"c3_reloc", "c3", reloc_prg, "RELOC.PRG",
     {{"RELOC.FIC", "6f6c590fd9ea74bc6ba01ef108b7dbbfacf7bad6449fd8fe8fe98f28cc80fe04"},
      {"RELOC.SFX", "e20df598bc2a84657d67cc357d161244cd49b60f0fc8eaf26b58429f09839e6d"}}},
    {"c3_lower", "c3", reloc_prg, "game.prg",
     {{"GAME.FIC", "2e67e0b22b4bb2da4afd15e47f2e3288a83249f7aa212fe3bbdff336b78c2d59"},
      {"GAME.SFX", "5c08ddd971b4da840e50349dec6f30ed31806f02e62e4678440d3a3e9053c3ca"}}},
    {"c2_tiny", "c2", {}, "TINY3.DAT",
     {{"TINY3.FIC", "45b61b7ca89b0b3e8dcf2ec1897276f304573e1ef070b760a68ba79d0d35d897"}}},
    {"c3_tiny", "c3", {}, "TINY3.DAT",
     {{"TINY3.FIC", "ac2908531769028ad564c067a93371f4d81ff36b0c9a7cbcfeff329a38427e57"}}},
    {"pi1_pic16", "pi1", sample("chelsea16.bmp"), "PIC16.BMP",
     {{"OutSt.PI1", "52863e1289077f19ce396eeb7950118f7f02dfeb56b84e5aa88abda79221753a"},
      {"STP.FIC", "3d23e2173008438620a197c24d181c6a106d080f3f5c7c1340a96b0bc9ff5ba7"},
      {"STPIC", "8ffeecd10e8db196ce1b575efed9a226242008a7c3655fd75b953c87335c70f5"}}},
};

// C4 is the packer's own method: these digests are of its own output, kept so that
// any change to a C4 file shows, and that the Windows build writes the same bytes.
const std::vector<GoldenCase> c4_golden_cases = {
    {"c4_chelsea", "c4", sample("chelsea.bmp"), "CHELSEA.BMP",
     {{"CHELSEA.FIC", "544c2b2e2748b1507e284a9b91b0ff7c2db74bea59fe21218a939f88b4431d55"}}},
    {"c4_reloc", "c4", reloc_prg, "RELOC.PRG",
     {{"RELOC.FIC", "9aa1269dfad2edea4a2610375e6f0a81d96157e12c65bb0fcacb6321eed777b5"},
      {"RELOC.SFX", "32d225bc92e1c57c1a47b8d10dd88b79047aaa9316e0331a3076e80af7ba8526"}}},
    {"c4_tiny", "c4", {}, "TINY3.DAT",
     {{"TINY3.FIC", "50c077b1824753e9b601eaa715757ad354bd67a4771abbf7043d94a1332630dc"}}},
};

class PackerGolden : public testing::TestWithParam<GoldenCase> {};

// Runs the case's command in the current folder and checks every file in it.
void run_and_check(const GoldenCase& c, const std::string& when) {
    const std::string command = testfiles::program_command("PACKER_COMMAND", PACKER_BIN) + " " + c.command + " " +
                                c.stored_as + " >../messages.txt 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    const Bytes messages = read_file("../messages.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << command << " " << when << ": " << std::string(messages.begin(), messages.end());

    std::set<std::string> expected = {c.stored_as};
    for (const Digest& d : c.files) {
        expected.insert(d.file);
        EXPECT_EQ(testfiles::sha256_of(d.file), d.sha256) << "file " << d.file << " of case " << c.name << " " << when;
    }
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_TRUE(expected.count(entry.path().filename().string()))
            << "unexpected file " << entry.path().filename() << " in case " << c.name << " " << when;
}

// Each case runs in an empty folder, then again over older files of the output
// names (a rename onto an existing file is where platforms differ). The environment
// variable PACKER_COMMAND, when set, is the command that starts the packer
// (scripts/test-windows.sh runs the cross-built one under wine).
TEST_P(PackerGolden, EveryFileHasItsDigest) {
    const GoldenCase& c = GetParam();
    ScratchDir dir;  // the run's messages go here, its files into w/
    fs::create_directory("w");
    fs::current_path("w");
    if (c.input.empty())
        write_file(c.stored_as, {'A', 'B', 'C'});
    else
        fs::copy_file(c.input, c.stored_as);
    run_and_check(c, "in an empty folder");
    for (const Digest& d : c.files) write_file(d.file, Bytes(100000, 0x5A));
    run_and_check(c, "over older files");
}

INSTANTIATE_TEST_SUITE_P(Cases, PackerGolden, testing::ValuesIn(golden_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(C4, PackerGolden, testing::ValuesIn(c4_golden_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
