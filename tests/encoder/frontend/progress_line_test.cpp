// The progress line on the standard error: kept while a run goes on when that
// stream is a terminal (script(1) gives the run a pseudo-terminal), absent when
// it is a file, so that logs and pipes see only the messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using ProgressLine = testsupport::EncoderTest;

TEST_F(ProgressLine, OnlyOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    const std::string dir = testsupport::make_temp_dir();
    testsupport::write_bmp24(dir + "/pic.bmp", 320, 2, [&](int x, int y) { return testsupport::Rgb{x % 256, 90 * y, 40}; });

    const testsupport::RunResult to_file = testsupport::run_tavrim(dir, "-0 pic.bmp");
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(to_file.err, "");

    const std::string command = "cd '" + dir + "' && script -q -e -c \"'" TAVRIM_BINARY
                                "' -0 pic.bmp >/dev/null\" terminal.txt >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<uint8_t> bytes = testsupport::read_file(dir + "/terminal.txt");
    const std::string terminal(bytes.begin(), bytes.end());
    const std::size_t first = terminal.find("\rblock 1 of ");
    EXPECT_NE(first, std::string::npos) << terminal;
    EXPECT_NE(terminal.find("\r\033[K", first), std::string::npos) << "the line is not erased at the end";
    std::filesystem::remove_all(dir);
}

}  // namespace
