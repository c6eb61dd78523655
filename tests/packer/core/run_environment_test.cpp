// The run's surroundings: closed standard descriptors, a lost standard output, and
// the ending signals while an output is pending.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "file_io.h"
#include "packer_test_support.h"
#include "run_environment.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> files() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
}

// Runs a shell command line in which PACKER stands for the packer; its exit code.
int shell(std::string command) {
    for (std::size_t at; (at = command.find("PACKER")) != std::string::npos;)
        command.replace(at, 6, "'" + std::string(PACKER_BIN) + "'");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string text_of(const std::string& name) {
    const Bytes b = read_file(name);
    return std::string(b.begin(), b.end());
}

const Bytes data = random_bytes(6000, 256, 70);

// Closed descriptors are opened on the null device: no output takes one of them, so no
// message or line lands in a file, and what was closed is treated as discarded.
TEST(StandardDescriptors, ClosedOnesTakeNoOutput) {
    const struct {
        const char* name;
        const char* command;
        int code;
        std::set<std::string> left;
    } cases[] = {
        {"stdout_and_stderr", "PACKER c3 a.bin >&- 2>&-", 0, {"a.bin", "A.FIC"}},
        {"all_three", "PACKER c2 a.bin <&- >&- 2>&-", 0, {"a.bin", "A.FIC"}},
        {"stderr_while_an_output_fails", "mkdir A.FIC && PACKER c2 a.bin 2>&-", 1, {"a.bin", "A.FIC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file("a.bin", data);
        EXPECT_EQ(shell(c.command), c.code);
        EXPECT_EQ(files(), c.left);
        if (fs::is_regular_file("A.FIC")) {
            ASSERT_EQ(shell("PACKER unpack A.FIC -o back.bin >/dev/null 2>&1"), 0);
            EXPECT_TRUE(read_file("back.bin") == data);
        }
    }
}

// A standard output that cannot take the report (a full device, a pipe whose reader
// has gone) gives exit code 1 and one line saying so; the files are written all the
// same.
TEST(LostStandardOutput, ReportedWithExitCode1) {
    const std::string line =
        "packer: the standard output could not be written (%s): its list of the files written is cut short\n";
    const struct {
        const char* name;
        const char* command;
        const char* reason;
    } cases[] = {
        {"full_device", "PACKER c3 a.bin b.bin >/dev/full 2>err.txt", "No space left on device"},
        {"closed_pipe", "{ sleep 0.5; PACKER c3 a.bin b.bin 2>err.txt; echo $? >code.txt; } | true", "Broken pipe"},
        {"version_to_a_full_device", "PACKER --version >/dev/full 2>err.txt", "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        write_file("a.bin", data);
        write_file("b.bin", random_bytes(3000, 4, 71));
        int code = shell(c.command);
        if (fs::exists("code.txt")) code = std::atoi(text_of("code.txt").c_str());
        EXPECT_EQ(code, 1);
        char expected[256];
        std::snprintf(expected, sizeof expected, line.c_str(), c.reason);
        const std::string err = text_of("err.txt");
        EXPECT_TRUE(err.ends_with(expected)) << err;
        EXPECT_EQ(err.find(expected), err.size() - std::string(expected).size()) << "one line only";
        if (std::string(c.name) != "version_to_a_full_device") {
            EXPECT_TRUE(fs::is_regular_file("A.FIC"));
            EXPECT_TRUE(fs::is_regular_file("B.FIC"));
        }
    }
}

// A signal that ends the run while an output is pending: its temporary file is removed
// and the run ends as the signal ends a program.
class EndingSignals : public testing::TestWithParam<int> {};

TEST_P(EndingSignals, RemoveThePendingTemporaryFile) {
    ScratchDir dir;
    EXPECT_EXIT(
        {
            set_up_run_environment();
            std::string temp;
            std::FILE* f = open_replacement("OUT.FIC", NameFrom::packer, temp);
            if (!f || temp.empty() || !fs::exists(temp)) std::exit(2);
            std::fputs("pending", f);
            std::fflush(f);
            std::raise(GetParam());
            std::exit(3);
        },
        testing::KilledBySignal(GetParam()), "");
    EXPECT_TRUE(files().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)).substr(0, 4) + std::to_string(info.param); });

}  // namespace
