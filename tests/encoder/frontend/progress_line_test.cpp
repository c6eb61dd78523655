// The progress line and the run summary on the standard error: shown when that
// stream is a terminal (script(1) gives the run a pseudo-terminal), absent when
// it is a file, so that logs and pipes see only the messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/frontend.h"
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

// What a run under script(1) wrote on its terminal, with the line ends as sent.
std::string terminal_of(const std::string& dir, const std::string& args) {
    const std::string command = "cd '" + dir + "' && script -q -e -c \"'" TAVRIM_BINARY "' " + args +
                                " >/dev/null\" terminal.txt >/dev/null 2>&1 </dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << args;
    const std::vector<uint8_t> bytes = testsupport::read_file(dir + "/terminal.txt");
    std::filesystem::remove(dir + "/terminal.txt");
    return std::string(bytes.begin(), bytes.end());
}

// PSNR of a preview against the input, both 24-bit BMPs of one layout.
double psnr_of_files(const std::string& preview, const std::string& input) {
    const std::vector<uint8_t> a = testsupport::read_file(preview), b = testsupport::read_file(input);
    EXPECT_EQ(a.size(), b.size());
    double sum = 0;
    for (size_t i = 54; i < a.size() && i < b.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size() - 54)));
}

// Mean SSIM on luma of a preview against the input, both 24-bit BMPs of one layout
// without row padding (flipping both pictures upside down changes nothing).
double ssim_of_files(const std::string& preview, const std::string& input, int width, int height) {
    const std::vector<uint8_t> a = testsupport::read_file(preview), b = testsupport::read_file(input);
    auto luma = [&](const std::vector<uint8_t>& bmp) {
        std::vector<double> plane;
        for (size_t i = 54; i + 2 < bmp.size(); i += 3) plane.push_back(0.299 * bmp[i + 2] + 0.587 * bmp[i + 1] + 0.114 * bmp[i]);
        return plane;
    };
    return ssim_luma(luma(a), luma(b), width, height);
}

// After the progress line is erased, the run names the files it wrote and gives
// the PSNR and the SSIM on luma of its first-pass and error-diffused pictures
// against the input: the figures of the previews, also when no preview is written.
TEST(RunSummary, FilesAndPsnrOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    const std::string dir = testsupport::make_temp_dir();
    std::filesystem::create_directory(dir + "/pics");
    constexpr int kLines = 12;  // an SSIM window is 11 lines tall
    testsupport::write_bmp24(dir + "/pics/p.bmp", 320, kLines, [](int x, int y) {
        return testsupport::Rgb{(x * 7) % 256, (31 * y + x) % 256, (x * x) % 256};
    });
    struct Case {
        const char *options, *written;
    } cases[] = {
        {"-0 --preview=1", "wrote pics/p_preview.bmp pics/Fp_preview.bmp pics/p.TVR pics/Fp.TVR"},
        {"-0", "wrote pics/p.TVR pics/Fp.TVR"},
        {"-0 --outdir=out --prg=1", "wrote out/p.TVR out/Fp.TVR out/p.PRG"},
    };
    std::string psnr_line, ssim_line;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string terminal = terminal_of(dir, std::string(c.options) + " pics/p.bmp");
        const std::size_t erased = terminal.rfind("\r\033[K");
        ASSERT_NE(erased, std::string::npos) << terminal;
        const std::size_t end = terminal.find("\r\n", erased);
        ASSERT_NE(end, std::string::npos) << terminal;
        EXPECT_EQ(terminal.substr(erased + 4, end - erased - 4), c.written);
        const std::size_t next = terminal.find("\r\n", end + 2);
        ASSERT_NE(next, std::string::npos) << terminal;
        const std::size_t after = terminal.find("\r\n", next + 2);
        ASSERT_NE(after, std::string::npos) << terminal;
        if (psnr_line.empty()) {
            psnr_line = terminal.substr(end + 2, next - end - 2);
            ssim_line = terminal.substr(next + 2, after - next - 2);
        } else {
            EXPECT_EQ(terminal.substr(end + 2, next - end - 2), psnr_line) << "the same figures without previews";
            EXPECT_EQ(terminal.substr(next + 2, after - next - 2), ssim_line) << "the same figures without previews";
        }
    }
    double first = 0, diffused = 0;
    ASSERT_EQ(std::sscanf(psnr_line.c_str(), "PSNR against pics/p.bmp: first pass %lf dB, error-diffused %lf dB",
                          &first, &diffused),
              2)
        << psnr_line;
    EXPECT_NEAR(first, psnr_of_files(dir + "/pics/p_preview.bmp", dir + "/pics/p.bmp"), 0.006);
    EXPECT_NEAR(diffused, psnr_of_files(dir + "/pics/Fp_preview.bmp", dir + "/pics/p.bmp"), 0.006);
    ASSERT_EQ(std::sscanf(ssim_line.c_str(), "SSIM on luma against pics/p.bmp: first pass %lf, error-diffused %lf",
                          &first, &diffused),
              2)
        << ssim_line;
    EXPECT_NEAR(first, ssim_of_files(dir + "/pics/p_preview.bmp", dir + "/pics/p.bmp", 320, kLines), 0.00006);
    EXPECT_NEAR(diffused, ssim_of_files(dir + "/pics/Fp_preview.bmp", dir + "/pics/p.bmp", 320, kLines), 0.00006);
    std::filesystem::remove_all(dir);
}

}  // namespace
