// The command line: its commands, the files they write, its messages and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <ostream>
#include <string>

#include "commands.h"
#include "packer_state.h"
#include "packer_test_support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int code;
    std::string out, err;
};

// Runs the packer in the current directory; shell_setup, when given, is a shell
// command run first in the same shell (a limit, say), and wrapper a command that
// runs the packer (a timeout).
Outcome packer(const std::string& args, const std::string& shell_setup = "", const std::string& wrapper = "") {
    const std::string setup = shell_setup.empty() ? "" : shell_setup + " && ";
    const std::string command =
        setup + wrapper + " '" + PACKER_BIN + "' " + args + " >../stdout.txt 2>../stderr.txt";
    const int status = std::system(command.c_str());
    Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ""};
    const Bytes out = read_file("../stdout.txt"), err = read_file("../stderr.txt");
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    return r;
}

// The standard error text without the size line of each file written (the lines
// of the form "NAME: N -> M bytes..."), which SizeLines checks.
std::string problems(const std::string& err) {
    std::string kept;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(at, end - at);
        if (line.find(" bytes") == std::string::npos || line.find(" -> ") == std::string::npos) kept += line;
        at = end;
    }
    return kept;
}

// The size line of an output of the input file in the current directory, from the
// two files' lengths.
std::string size_line(const std::string& output, const std::string& input) {
    const auto in = fs::file_size(input), out = fs::file_size(output);
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1f", 100.0 * double(out) / double(in));
    return output + ": " + std::to_string(in) + " -> " + std::to_string(out) + " bytes, " + ratio + "%\n";
}

// The files of the current directory.
std::set<std::string> files() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

// A scratch directory with a subdirectory "w" made current, so that the captured
// output lands beside the files the packer writes, not among them.
class Cli : public testing::Test {
protected:
    Cli() {
        fs::create_directory("w");
        fs::current_path("w");
    }
    ScratchDir dir_;
};

TEST_F(Cli, HelpGoesToStandardOutput) {
    const Outcome r = packer("--help");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("Usage: packer", 0), 0u);
    EXPECT_NE(r.out.find("packer unpack FILE.FIC [-o OUT]"), std::string::npos);
    EXPECT_NE(r.out.find("packer c3 --best FILE..."), std::string::npos);
    EXPECT_NE(r.out.find("packer c4 FILE..."), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, VersionIsOneLine) {
    const Outcome r = packer("--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "packer 1.0.0\n");
    EXPECT_EQ(r.err, "");
}

struct LineCase {
    std::size_t input, output;
    const char* line;
};

TEST(WrittenLine, SizesAndRatioToATenth) {
    const LineCase cases[] = {
        {5400, 1234, "A.FIC: 5400 -> 1234 bytes, 22.9%"},
        {2000, 2001, "A.FIC: 2000 -> 2001 bytes, 100.1%"},  // 100.05: half up
        {3, 1, "A.FIC: 3 -> 1 bytes, 33.3%"},
        {1332032, 9, "A.FIC: 1332032 -> 9 bytes, 0.0%"},
        {0, 33, "A.FIC: 0 -> 33 bytes"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(written_line({"A.FIC", c.input, c.output}), c.line);
}

// Each command lists the files it wrote on the standard output and gives each one's
// size line on the standard error, a .SFX's memory line staying on the standard output.
TEST_F(Cli, SizeLines) {
    write_file("a.txt", random_bytes(5400, 4, 60));
    fs::copy_file(sample("chelsea16.bmp"), "p.bmp");
    Outcome r = packer("c3 a.txt");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "wrote A.FIC\n");
    EXPECT_EQ(r.err, size_line("A.FIC", "a.txt"));
    r = packer("c2 --best a.txt");
    EXPECT_EQ(r.err, size_line("A.FIC", "a.txt"));
    r = packer("unpack A.FIC -o back.txt");
    EXPECT_EQ(r.out, "wrote back.txt\n");
    EXPECT_EQ(r.err, size_line("back.txt", "A.FIC"));
    // C4's line ends with the margin of its unpacking in place.
    r = packer("c4 a.txt");
    EXPECT_EQ(r.out, "wrote A.FIC\n");
    const std::string line = size_line("A.FIC", "a.txt");
    EXPECT_EQ(r.err.substr(0, line.size() - 1), line.substr(0, line.size() - 1));
    EXPECT_NE(r.err.find(", unpacks in place with "), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with(" bytes to spare\n")) << r.err;
    r = packer("pi1 p.bmp");
    EXPECT_EQ(r.out, "wrote OutSt.PI1\nwrote STPIC\nwrote STP.FIC\n");
    EXPECT_EQ(r.err, size_line("OutSt.PI1", "p.bmp") + size_line("STPIC", "p.bmp") + size_line("STP.FIC", "p.bmp"));
}

struct UsageCase {
    const char* args;
    const char* message;
};
void PrintTo(const UsageCase& c, std::ostream* os) { *os << plain_name(c.args); }

const UsageCase usage_cases[] = {
    {"bogus", "packer: unknown command 'bogus'; see 'packer --help'\n"},
    {"c2", "packer: c2 takes one file; see 'packer --help'\n"},
    {"c2 a b", "packer: c2 takes one file; see 'packer --help'\n"},
    {"c2 --best", "packer: c2 takes one file; see 'packer --help'\n"},
    {"c3 --best", "packer: c3 needs at least one file; see 'packer --help'\n"},
    {"pi1", "packer: pi1 takes one file; see 'packer --help'\n"},
    {"c3", "packer: c3 needs at least one file; see 'packer --help'\n"},
    {"c4", "packer: c4 needs at least one file; see 'packer --help'\n"},
    {"c4 a --best", "packer: c4 has no --best: it always looks for the shortest stream; see 'packer --help'\n"},
    {"unpack", "packer: unpack takes one packed file and an optional -o OUT; see 'packer --help'\n"},
    {"unpack a.fic -x b", "packer: unpack takes one packed file and an optional -o OUT; see 'packer --help'\n"},
    {"unpack a.fic -o ''", "packer: -o needs a file name; see 'packer --help'\n"},
};

class CliUsage : public Cli, public testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsage, MessageAndExitCode1) {
    const Outcome r = packer(GetParam().args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, GetParam().message);
    EXPECT_TRUE(files().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CliUsage, testing::ValuesIn(usage_cases));

struct FileFault {
    const char* name;
    std::function<void()> prepare;
    const char* args;
    const char* message;  // start of the standard error text
    std::set<std::string> left;  // files in the directory afterwards
};
void PrintTo(const FileFault& c, std::ostream* os) { *os << c.name; }

const FileFault file_faults[] = {
    {"missing", [] {}, "c2 none.bin", "packer: File open error! none.bin: No such file or directory\n", {}},
    {"missing_bmp", [] {}, "pi1 none.bmp", "packer: File open error! none.bmp: No such file or directory\n", {}},
    {"unreadable", [] { fs::create_directory("dir.bin"); }, "c3 dir.bin",
     "packer: File read error! dir.bin: Is a directory\n", {"dir.bin"}},
    {"too_large", [] { write_file("big.bin", {}); fs::resize_file("big.bin", sto_size + 1); }, "c2 big.bin",
     "packer: File too large! big.bin is larger than the 1332032 bytes the packer can hold\n", {"big.bin"}},
    {"output_not_created",
     [] {
         write_file("a.bin", {1, 2, 3, 4, 5});
         fs::create_directory("A.FIC");
     },
     "c2 a.bin", "packer: File create error! A.FIC: Is a directory\n", {"a.bin", "A.FIC"}},
    {"output_is_the_input", [] { write_file("X.FIC", {1, 2, 3, 4, 5}); }, "c3 X.FIC",
     "packer: File create error! X.FIC would replace the input file; nothing written\n", {"X.FIC"}},
    {"bad_bmp", [] { write_file("p.bmp", Bytes(32118, 0)); }, "pi1 p.bmp",
     "packer: Not a 320x200 16-colour BMP! p.bmp: it does not start with \"BM\"\n", {"p.bmp"}},
};

class CliFileFaults : public Cli, public testing::WithParamInterface<FileFault> {};

TEST_P(CliFileFaults, MessageExitCode1AndNoOutput) {
    GetParam().prepare();
    const Outcome r = packer(GetParam().args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, GetParam().message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliFileFaults, testing::ValuesIn(file_faults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, LargestFilePacks) {
    write_file("big.bin", {});
    fs::resize_file("big.bin", sto_size);
    const Outcome r = packer("c3 big.bin");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "wrote BIG.FIC\n");
}

// Every file of a C3 selection is tried; one missing file makes the exit code 1.
TEST_F(Cli, C3PacksTheOtherFilesWhenOneFails) {
    write_file("a.txt", random_bytes(3000, 4, 41));
    write_file("README", random_bytes(10, 256, 42));
    const Outcome r = packer("c3 a.txt none README");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "wrote A.FIC\nwrote README.FIC\n");
    EXPECT_EQ(problems(r.err), "packer: File open error! none: No such file or directory\n");
    EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "README", "A.FIC", "README.FIC"}));
}

// A PRG that is no GEMDOS program gets its .FIC and a note why there is no .SFX.
TEST_F(Cli, NoSelfExtractingProgramForANonProgram) {
    write_file("game.prg", random_bytes(500, 256, 43));
    const Outcome r = packer("c3 game.prg");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "wrote GAME.FIC\n");
    EXPECT_EQ(problems(r.err), "packer: No self-extracting program! game.prg: it does not start with a GEMDOS program "
                     "header (0x601A)\n");
    EXPECT_EQ(files(), (std::set<std::string>{"game.prg", "GAME.FIC"}));
}

TEST_F(Cli, C2NeverMakesASelfExtractingProgram) {
    write_file("x.tos", random_bytes(500, 256, 44));
    EXPECT_EQ(packer("c2 x.tos").out, "wrote X.FIC\n");
}

// --best, before or after the files, writes the shortest streams: the same header
// but for the stream length, no longer than without it, unpacking to the file again.
TEST_F(Cli, BestWritesShorterStreamsThatUnpack) {
    const Bytes data = mixed_bytes(150000, 46);
    write_file("data.bin", data);
    write_file("more.bin", random_bytes(20000, 3, 47));
    for (const char* method : {"c2", "c3"}) {
        SCOPED_TRACE(method);
        ASSERT_EQ(packer(std::string(method) + " data.bin").code, 0);
        const Bytes greedy = read_file("DATA.FIC");
        const std::string files = std::string(method) == "c2" ? "data.bin" : "data.bin more.bin";
        for (const std::string& args : {std::string(method) + " --best " + files, std::string(method) + " " + files + " --best"}) {
            const Outcome r = packer(args);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, files == "data.bin" ? "wrote DATA.FIC\n" : "wrote DATA.FIC\nwrote MORE.FIC\n");
            const Bytes best = read_file("DATA.FIC");
            ASSERT_GE(best.size(), 32u);
            EXPECT_LT(best.size(), greedy.size());
            EXPECT_TRUE(std::equal(best.begin() + 6, best.begin() + 32, greedy.begin() + 6));
            EXPECT_EQ(packer("unpack DATA.FIC -o back").code, 0);
            EXPECT_TRUE(read_file("back") == data);
        }
    }
}

// Where C3 --best packs shorter than C4, c4 writes the files c3 --best writes (a C3
// .SFX for a program) and says so at the end of each size line.
TEST_F(Cli, C4WritesC3BestWhereThatIsShorter) {
    const Bytes data = block_prefixes(65536, 48, 72);
    write_file("prefix.bin", data);
    // A program of the same bytes as its text, with no relocations.
    Bytes program = {0x60, 0x1A, 0x00, 0x01, 0x00, 0x00};
    program.resize(28, 0);
    program.insert(program.end(), data.begin(), data.end());
    program.resize(program.size() + 4, 0);
    write_file("game.prg", program);
    const Outcome best = packer("c3 --best prefix.bin game.prg");
    ASSERT_EQ(best.code, 0) << best.err;
    EXPECT_EQ(best.out.substr(0, 47), "wrote PREFIX.FIC\nwrote GAME.FIC\nwrote GAME.SFX\n");
    std::map<std::string, Bytes> written;
    for (const char* name : {"PREFIX.FIC", "GAME.FIC", "GAME.SFX"}) written[name] = read_file(name);
    const Outcome c4 = packer("c4 prefix.bin game.prg");
    EXPECT_EQ(c4.code, 0) << c4.err;
    EXPECT_EQ(c4.out, best.out);
    for (const auto& [name, bytes] : written) EXPECT_TRUE(read_file(name) == bytes) << name;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = c4.err.find(", packed with C3 --best: ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 3u) << c4.err;
    EXPECT_EQ(c4.err.find("unpacks in place"), std::string::npos) << c4.err;
    EXPECT_TRUE(c4.err.ends_with(" bytes shorter than with C4\n")) << c4.err;
}

// Packed by each command and unpacked again: to the stored name, or to -o.
TEST_F(Cli, UnpackGivesTheFileBack) {
    const Bytes data = mixed_bytes(80000, 45);
    fs::create_directory("in");
    write_file("in/Data.Bin", data);
    for (const char* method : {"c2", "c3", "c4"}) {
        ASSERT_EQ(packer(std::string(method) + " in/Data.Bin").code, 0);
        Outcome r = packer("unpack DATA.FIC");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "wrote Data.Bin\n");
        EXPECT_TRUE(read_file("Data.Bin") == data) << method;
        r = packer("unpack DATA.FIC -o copy");
        EXPECT_EQ(r.out, "wrote copy\n");
        EXPECT_TRUE(read_file("copy") == data) << method;
    }
}

Bytes packed_file(Method method, const Bytes& data, const char* name) {
    const Bytes stream = core_pack(method, data, name);
    Bytes f(32 + stream.size());
    std::memcpy(f.data(), cmhead, 32);
    std::memcpy(f.data() + 32, stream.data(), stream.size());
    return f;
}

void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

struct BadPacked {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
};
void PrintTo(const BadPacked& c, std::ostream* os) { *os << c.name; }

const BadPacked bad_packed[] = {
    {"short_header", [](Bytes& f) { f.resize(31); }, "it is shorter than the 32-byte header"},
    {"no_c", [](Bytes& f) { f[0] = 'D'; }, "it does not start with \"C\""},
    {"method", [](Bytes& f) { f[1] = '5'; }, "its method byte is not \"2\", \"3\" or \"4\""},
    {"truncated", [](Bytes& f) { f.erase(f.end() - 3, f.end()); }, "the file is truncated"},
    {"trailing_garbage", [](Bytes& f) { f.push_back(0x55); }, "bytes follow the stream"},
    {"huge_length", [](Bytes& f) { put_be32(f, 6, 0xFFFFFFFF); }, "unpacked length is larger than the packer can hold"},
    {"length_too_small", [](Bytes& f) { put_be32(f, 6, 100); }, "goes past the unpacked length in the header"},
    {"length_too_big", [](Bytes& f) { put_be32(f, 6, 3001); }, "the stream ends before the unpacked length"},
    {"end_byte_early",
     [](Bytes& f) {
         f[f.size() - 1] = 0x55;
         f.push_back(0);
         put_be32(f, 2, static_cast<std::uint32_t>(f.size() - 32));
     },
     "the stream ends inside"},
    {"distance_before_start",
     [](Bytes& f) {
         f.resize(32);
         f.insert(f.end(), {0x03, 'A', 'B', 'C', 0x80, 0x09, 0x00});
         put_be32(f, 2, 7);
         put_be32(f, 6, 6);
     },
     "before the start of the file"},
    {"path_in_name", [](Bytes& f) { std::memcpy(&f[16], "../x\0\0\0\0", 8); }, "\"../x\", is not a plain file name"},
    {"backslash_in_name", [](Bytes& f) { std::memcpy(&f[16], "C:\\X", 4); }, "is not a plain file name"},
    {"empty_name", [](Bytes& f) { std::memset(&f[16], 0, 12); }, "\"\", is not a plain file name"},
};

class CliBadPacked : public Cli, public testing::WithParamInterface<BadPacked> {};

TEST_P(CliBadPacked, MessageExitCode1AndNothingWritten) {
    Bytes f = packed_file(Method::c2, {'A', 'B', 'C', 'D', 'E', 0x00, 'Q'}, "OUT.BIN");
    if (std::string(GetParam().name).find("length") != std::string::npos)
        f = packed_file(Method::c3, random_bytes(3000, 4, 46), "OUT.BIN");
    GetParam().damage(f);
    write_file("bad.fic", f);
    const Outcome r = packer("unpack bad.fic");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("packer: Bad packed file! bad.fic: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    EXPECT_EQ(files(), std::set<std::string>{"bad.fic"});
}

INSTANTIATE_TEST_SUITE_P(Cases, CliBadPacked, testing::ValuesIn(bad_packed),
                         [](const auto& info) { return std::string(info.param.name); });

// Outputs that cannot be written whole: the exit code is 1, no temporary file or
// cut-short output stays, files of an earlier run keep their content, and a device
// that a name given with -o links to is written (and fails) but the link stays as it
// was. The three files of pi1 replace earlier ones only when all three are complete.
struct OutputFault {
    const char* name;
    std::function<void()> prepare;
    const char* setup;  // shell command before the packer
    const char* args;
    const char* message;  // the whole standard error text
    std::map<std::string, std::string> left;  // every file afterwards: "old", "link" or "" (any content)
};
void PrintTo(const OutputFault& c, std::ostream* os) { *os << c.name; }

const Bytes old_content = {'o', 'l', 'd'};
constexpr char size_limit[] = "trap '' XFSZ && ulimit -f 4";  // 2 or 4 KiB, by the shell

void packed_a() { write_file("A.FIC", packed_file(Method::c3, random_bytes(9000, 256, 47), "a.bin")); }
void old(const char* name) { write_file(name, old_content); }
void picture() { fs::copy_file(sample("chelsea16.bmp"), "p.bmp"); }

const OutputFault output_faults[] = {
    {"unpack_onto_a_link_to_a_full_device",
     [] {
         packed_a();
         fs::create_symlink("/dev/full", "node");
     },
     "", "unpack A.FIC -o node", "packer: File write error! node: No space left on device\n",
     {{"A.FIC", ""}, {"node", "link"}}},
    {"unpack_past_the_size_limit",
     [] {
         packed_a();
         old("a.bin");
     },
     size_limit, "unpack A.FIC", "packer: File write error! a.bin: File too large\n", {{"A.FIC", ""}, {"a.bin", "old"}}},
    {"unpack_into_a_missing_folder", packed_a, "", "unpack A.FIC -o none/a.bin",
     "packer: File create error! none/a.bin: No such file or directory\n", {{"A.FIC", ""}}},
    {"pi1_third_output_in_the_way",
     [] {
         picture();
         old("OutSt.PI1");
         old("STPIC");
         fs::create_directory("STP.FIC");
     },
     "", "pi1 p.bmp", "packer: File create error! STP.FIC: Is a directory\n",
     {{"p.bmp", ""}, {"OutSt.PI1", "old"}, {"STPIC", "old"}, {"STP.FIC", ""}}},
    {"pi1_past_the_size_limit",
     [] {
         picture();
         old("STPIC");
     },
     size_limit, "pi1 p.bmp", "packer: File write error! OutSt.PI1: File too large\n",
     {{"p.bmp", ""}, {"STPIC", "old"}}},
    {"c3_past_the_size_limit",
     [] {
         write_file("a.bin", random_bytes(9000, 256, 48));
         old("A.FIC");
     },
     size_limit, "c3 a.bin", "packer: File write error! A.FIC: File too large\n", {{"a.bin", ""}, {"A.FIC", "old"}}},
};

class CliOutputFaults : public Cli, public testing::WithParamInterface<OutputFault> {};

TEST_P(CliOutputFaults, ExitCode1AndNothingCutShortOrTouched) {
    GetParam().prepare();
    const Outcome r = packer(GetParam().args, GetParam().setup);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, GetParam().message);
    EXPECT_EQ(r.out, "");
    std::map<std::string, std::string> left;
    for (const auto& e : fs::directory_iterator(".")) {
        const std::string name = e.path().filename().string();
        left[name] = e.is_symlink() ? "link" : e.is_regular_file() && read_file(name) == old_content ? "old" : "";
    }
    EXPECT_EQ(left, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliOutputFaults, testing::ValuesIn(output_faults),
                         [](const auto& info) { return std::string(info.param.name); });

// A link that has the stored name is replaced by the file itself: nothing lands
// outside the current folder.
TEST_F(Cli, UnpackReplacesALinkOfTheStoredName) {
    const Bytes data = random_bytes(5000, 256, 49);
    write_file("A.FIC", packed_file(Method::c3, data, "a.bin"));
    fs::create_directory("../outside");
    write_file("../outside/a.bin", old_content);
    fs::create_symlink("../outside/a.bin", "a.bin");
    const Outcome r = packer("unpack A.FIC");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::is_symlink("a.bin"));
    EXPECT_TRUE(read_file("a.bin") == data);
    EXPECT_TRUE(read_file("../outside/a.bin") == old_content);
    EXPECT_EQ(files(), (std::set<std::string>{"A.FIC", "a.bin"}));
}

// One of the packer's own names that is a link (the stored name of unpack without -o,
// an 8.3 name) is never written through: the link is replaced by the file, and what
// it pointed to, a FIFO or a device outside the folder, is left alone. A FIFO
// written through would hang the run: the timeout ends it.
TEST_F(Cli, LinksOfThePackersNamesAreReplaced) {
    const Bytes data = random_bytes(5000, 256, 61);
    write_file("A.FIC", packed_file(Method::c3, data, "a.bin"));
    write_file("x.bin", data);
    fs::copy_file(sample("chelsea16.bmp"), "p.bmp");
    fs::create_directory("../outside");
    ASSERT_EQ(std::system("mkfifo ../outside/fifo"), 0);
    const struct {
        const char* args;
        const char* link;
        const char* target;
    } cases[] = {
        {"unpack A.FIC", "a.bin", "../outside/fifo"},
        {"unpack A.FIC", "a.bin", "/dev/null"},
        {"c3 x.bin", "X.FIC", "../outside/fifo"},
        {"c2 x.bin", "X.FIC", "/dev/null"},
        {"pi1 p.bmp", "STP.FIC", "/dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " onto a link to " + c.target);
        fs::create_symlink(c.target, c.link);
        const Outcome r = packer(c.args, "", "timeout 20");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_FALSE(fs::is_symlink(c.link));
        EXPECT_TRUE(fs::is_regular_file(c.link));
        EXPECT_EQ(fs::status("../outside/fifo").type(), fs::file_type::fifo);
        fs::remove(c.link);
    }
    EXPECT_TRUE(read_file("A.FIC") == packed_file(Method::c3, data, "a.bin"));
}

// An output named like any input of the command is refused with the collision
// message, whether that input exists or not: the input wins, and nothing of it is
// touched. The other outputs are written.
TEST_F(Cli, NoOutputReplacesAnInputOfTheCommand) {
    // The smallest GEMDOS program: two RTS, no data, no BSS, an empty relocation table.
    const Bytes program = {0x60, 0x1A, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0x4E, 0x75, 0x4E, 0x75, 0, 0, 0, 0};
    const std::string collision = " would replace the input file; nothing written\n";
    const struct {
        std::vector<std::string> inputs;  // made when named here with "+"
        const char* out;
        std::string err;
        std::set<std::string> left;
    } cases[] = {
        {{"a.txt+", "A.FIC+"}, "",
         "packer: File create error! A.FIC" + collision + "packer: File create error! A.FIC" + collision,
         {"a.txt", "A.FIC"}},
        {{"a.txt+", "A.FIC"}, "",
         "packer: File create error! A.FIC" + collision + "packer: File open error! A.FIC: No such file or directory\n",
         {"a.txt"}},
        {{"game.prg+", "GAME.SFX+"}, "wrote GAME.FIC\n",
         "packer: File create error! GAME.SFX" + collision +
             "packer: Output name taken! game.prg and GAME.SFX both pack to GAME.FIC: GAME.SFX is left out\n",
         {"game.prg", "GAME.SFX", "GAME.FIC"}},
        {{"./a.txt+", "b.txt+", "sub/../A.FIC"}, "wrote B.FIC\n",
         "packer: File create error! A.FIC" + collision +
             "packer: File open error! sub/../A.FIC: No such file or directory\n",
         {"a.txt", "b.txt", "B.FIC", "sub"}},
    };
    std::uint32_t seed = 62;
    for (const auto& c : cases) {
        for (const std::string& name : files()) fs::remove_all(name);
        fs::create_directory("sub");
        std::string args = "c3";
        for (std::string input : c.inputs) {
            if (input.ends_with("+")) {
                input.pop_back();
                write_file(input, input.ends_with(".prg") ? program : random_bytes(700, 256, seed++));
            }
            args += " " + input;
        }
        SCOPED_TRACE(args);
        std::map<std::string, Bytes> before;
        for (const std::string& name : files())
            if (fs::is_regular_file(name)) before[name] = read_file(name);
        const Outcome r = packer(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(problems(r.err), c.err);
        std::set<std::string> left = files();
        if (!c.left.contains("sub")) left.erase("sub");
        EXPECT_EQ(left, c.left);
        for (const auto& [name, content] : before) EXPECT_TRUE(read_file(name) == content) << name;
    }
}

// Inputs of one c3 command with the same output name: the first is packed, each
// later one refused with both names, and the rest go on.
TEST_F(Cli, C3RefusesALaterInputOfTheSameOutputName) {
    struct Case {
        std::vector<std::string> inputs;
        const char* out;
        const char* err;
        std::set<std::string> outputs;
    } cases[] = {
        {{"a.bin", "a.txt", "b.bin"}, "wrote A.FIC\nwrote B.FIC\n",
         "packer: Output name taken! a.bin and a.txt both pack to A.FIC: a.txt is left out\n", {"A.FIC", "B.FIC"}},
        {{"x/long_name.bin", "y/long_name.bin"}, "wrote ONG_NAME.FIC\n",
         "packer: Output name taken! x/long_name.bin and y/long_name.bin both pack to ONG_NAME.FIC: y/long_name.bin "
         "is left out\n",
         {"ONG_NAME.FIC"}},
        // A first input that fails takes no name.
        {{"none.bin", "a.txt"}, "wrote A.FIC\n", "packer: File open error! none.bin: No such file or directory\n",
         {"A.FIC"}},
    };
    fs::create_directory("x");
    fs::create_directory("y");
    std::uint32_t seed = 50;
    for (const Case& c : cases) {
        std::string args = "c3";
        for (const std::string& input : c.inputs) {
            if (input != "none.bin") write_file(input, random_bytes(700, 256, seed++));
            args += " " + input;
        }
        SCOPED_TRACE(args);
        const Outcome r = packer(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(problems(r.err), c.err);
        std::set<std::string> outputs;
        for (const std::string& name : files())
            if (name.ends_with(".FIC")) outputs.insert(name);
        EXPECT_EQ(outputs, c.outputs);
        // The output holds the first input.
        std::string error;
        const Bytes packed = read_file(*c.outputs.begin());
        const Bytes stream(packed.begin() + 32, packed.end());
        const std::string first = c.inputs[0] == "none.bin" ? c.inputs[1] : c.inputs[0];
        EXPECT_TRUE(core_unpack(Method::c3, stream, static_cast<std::uint32_t>(read_file(first).size()), error) ==
                    read_file(first))
            << error;
        for (const std::string& name : files())
            if (name.ends_with(".FIC")) fs::remove(name);
    }
}

}  // namespace
