// Whole runs in a hostile environment: the system refuses every thread. The run
// still writes the same files as anywhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

testsupport::Rgb gradient(int x, int y) { return {x % 256, (11 * y) % 256, (x + 7 * y) % 256}; }

// 16 lines: enough for the stages that share lines out to use several threads.
void picture(const std::string& dir) { testsupport::write_bmp24(dir + "/pic.bmp", 320, 16, gradient); }

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// A thread's stack is as large as the stack limit; with a limit larger than the
// address space left, no thread can be started (the main thread's stack grows on
// demand and is not affected).
constexpr char kNoThreads[] = "ulimit -s 4000000 && ulimit -v 3000000";

TEST(RunEnvironment, NoThreadCanBeStarted) {
    if (sanitized()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
    if (std::getenv("TAVRIM_COMMAND")) GTEST_SKIP() << "the limits are for the native program";
    const std::string dir = testsupport::make_temp_dir();
    picture(dir);
    ASSERT_EQ(testsupport::run_tavrim(dir, "-0 --threads=1 pic.bmp").exit_code, 0);
    const std::string tvr = testfiles::sha256_of(dir + "/pic.TVR"), ftvr = testfiles::sha256_of(dir + "/Fpic.TVR");
    for (const char* threads : {"", "--threads=1", "--threads=3"}) {
        SCOPED_TRACE(threads);
        fs::remove(dir + "/pic.TVR");
        fs::remove(dir + "/Fpic.TVR");
        const testsupport::RunResult r = testsupport::run_tavrim(dir, std::string("-0 ") + threads + " pic.bmp", kNoThreads);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(testfiles::sha256_of(dir + "/pic.TVR"), tvr);
        EXPECT_EQ(testfiles::sha256_of(dir + "/Fpic.TVR"), ftvr);
    }
    fs::remove_all(dir);
}

}  // namespace
