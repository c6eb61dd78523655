// Whole runs in a hostile environment: the system refuses every thread, the
// standard streams are closed or lost, a signal ends the run while its files are
// written, the header source of the previews is a FIFO. Whatever the run can
// write is what it writes anywhere else, a lost report makes the exit code 1,
// and an ending signal leaves no temporary file behind.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

testsupport::Rgb gradient(int x, int y) { return {x % 256, (11 * y) % 256, (x + 7 * y) % 256}; }

// 16 lines: enough for the stages that share lines out to use several threads.
void picture(const std::string& dir) { testsupport::write_bmp24(dir + "/pic.bmp", 320, 16, gradient); }

std::string tavrim() { return testfiles::program_command("TAVRIM_COMMAND", TAVRIM_BINARY); }

std::string text_of(const std::string& path) {
    const std::vector<uint8_t> bytes = testsupport::read_file(path);
    return {bytes.begin(), bytes.end()};
}

// The digests of both bitmap files of "-0 pic.bmp", from a run with nothing odd about it.
struct Digests {
    std::string tvr, ftvr;
};
Digests reference_run() {
    const std::string dir = testsupport::make_temp_dir();
    picture(dir);
    EXPECT_EQ(testsupport::run_tavrim(dir, "-0 pic.bmp").exit_code, 0);
    Digests d{testfiles::sha256_of(dir + "/pic.TVR"), testfiles::sha256_of(dir + "/Fpic.TVR")};
    fs::remove_all(dir);
    return d;
}

bool temporary_left(const std::string& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".tmp") return true;
    return false;
}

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

// The standard streams: a closed one is opened on the null device before any
// file is, so no output takes its descriptor; a lost standard output is reported
// at the end, after every file has been written.
TEST(RunEnvironment, StandardStreamsClosedOrLost) {
    const Digests want = reference_run();
    const std::string T = tavrim();
    struct Case {
        const char* what;
        std::string shell;  // run in the folder; writes the exit code into .rc
        bool failing_output;  // Fpic.TVR links to a full device
        int exit_code;
        std::string err;  // what the standard error gets when it is .err
    } cases[] = {
        {"standard error closed, an output fails", "{ " + T + " -0 pic.bmp >/dev/null 2>&-; echo $? >.rc; }", true, 1,
         ""},
        {"standard output closed", "{ " + T + " -0 pic.bmp >&- 2>.err; echo $? >.rc; }", false, 0, ""},
        {"standard input closed", "{ " + T + " -0 pic.bmp <&- >/dev/null 2>.err; echo $? >.rc; }", false, 0, ""},
        {"standard output on a full device", "{ " + T + " -0 pic.bmp >/dev/full 2>.err; echo $? >.rc; }", false, 1,
         std::string(TAVRIM_BINARY) + ": standard output: No space left on device\n"},
        {"standard output a pipe nobody reads", "{ " + T + " -0 pic.bmp 2>.err; echo $? >.rc; } | true", false, 1,
         std::string(TAVRIM_BINARY) + ": standard output: Broken pipe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testsupport::make_temp_dir();
        picture(dir);
        if (c.failing_output) fs::create_symlink("/dev/full", dir + "/Fpic.TVR");
        ASSERT_EQ(std::system(("cd '" + dir + "' && " + c.shell).c_str()), 0);
        EXPECT_EQ(std::atoi(text_of(dir + "/.rc").c_str()), c.exit_code);
        if (fs::exists(dir + "/.err")) {
            EXPECT_EQ(text_of(dir + "/.err"), c.err);
        }
        EXPECT_EQ(testfiles::sha256_of(dir + "/pic.TVR"), want.tvr);
        if (!c.failing_output) {
            EXPECT_EQ(testfiles::sha256_of(dir + "/Fpic.TVR"), want.ftvr);
        }
        EXPECT_FALSE(temporary_left(dir));
        fs::remove_all(dir);
    }
}

// Fpic.TVR is a FIFO that nobody reads: the run waits in its opening while the
// temporary file of pic.TVR is written, and the signal comes then.
TEST(RunEnvironment, EndingSignalRemovesTheTemporaryFiles) {
    if (std::getenv("TAVRIM_COMMAND")) GTEST_SKIP() << "the signals are sent to the native program";
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        const std::string dir = testsupport::make_temp_dir();
        picture(dir);
        ASSERT_EQ(mkfifo((dir + "/Fpic.TVR").c_str(), 0600), 0);
        const std::string input = dir + "/pic.bmp";
        char* argv[] = {const_cast<char*>(TAVRIM_BINARY), const_cast<char*>("-0"), const_cast<char*>(input.c_str()),
                        nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t ending, none;
        sigemptyset(&ending);
        for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &ending);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, TAVRIM_BINARY, &files, &attributes, argv, environ), 0);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);

        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(dir + "/tavrim0.tmp") && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const bool writing = fs::exists(dir + "/tavrim0.tmp");
        kill(pid, writing ? signal_number : SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(writing) << "the run never started to write pic.TVR";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_FALSE(temporary_left(dir));
        EXPECT_FALSE(fs::exists(dir + "/pic.TVR"));
        fs::remove_all(dir);
    }
}

// The previews copy the header of base.bmp; a FIFO there is passed over like a
// missing file instead of waited for.
TEST(RunEnvironment, PreviewHeaderSourceAFifoIsNotWaitedFor) {
    const std::string dir = testsupport::make_temp_dir();
    testsupport::write_bmp24(dir + "/pic.x", 320, 16, gradient);
    ASSERT_EQ(mkfifo((dir + "/pic.bmp").c_str(), 0600), 0);
    const testsupport::RunResult r = testsupport::run_tavrim(dir, "-0 --preview=1 pic.x");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/pic_preview.bmp"));
    fs::remove_all(dir);
}

}  // namespace
