// The viewer programs tavrim writes, run on an emulated STE: the frame it shows must be
// the preview, pixel for pixel, in every mode the viewer supports, with the shifts
// that move layout 2's changes, with blocks of lines, with the error-diffused picture,
// with two palette sets (two frames in turn, the two previews), on a plain ST, and once
// packed into a self-extracting program; and a key press must end it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "hatari.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrame = 50;  // frames are identical from the sixth on

struct ViewerCase {
    const char* name;
    const char* sample;
    const char* options;  // besides --preview=1
    bool diffused;        // --prg=2, compared with the error-diffused preview
    hatari::Machine machine = hatari::Machine::Ste;
    bool two_sets = false;  // --pixpal=2 or 3: frames in turn show the two previews
    int lines = 200;        // fewer: the sample's top lines
};

const ViewerCase kCases[] = {
    {"mode2", "chelsea.bmp", "-0 --mode=2", false},
    {"mode2_shift_left", "coffee.bmp", "-0 --mode=2 --shiftpixels=1", false},
    {"mode2_shift_right", "chelsea.bmp", "-0 --mode=2 --shiftpixels=9", false},
    {"mode2_blocks_of_5", "coffee.bmp", "-0 --mode=2 --blockoflines=5", false},
    {"mode2_diffused", "coffee.bmp", "-0 --mode=2", true},
    {"mode0", "coffee.bmp", "-0", false},
    {"mode0_blocks_of_3", "chelsea.bmp", "-0 --blockoflines=3", false},
    {"mode0_diffused", "chelsea.bmp", "-0", true},
    // A plain ST has the same timing and drops the lowest bit of every level.
    {"mode2_plain_st", "coffee.bmp", "-0 --mode=2", false, hatari::Machine::St},
    {"mode0_plain_st", "chelsea.bmp", "-0 --blockoflines=2", false, hatari::Machine::St},
    // The second set has a row per line, whatever the blocks of the first.
    {"mode2_two_palettes", "coffee.bmp", "-0 --mode=2 --pixpal=3", false, hatari::Machine::Ste, true},
    {"mode2_two_palettes_diffused", "chelsea.bmp", "-0 --mode=2 --pixpal=3 --blockoflines=3", true,
     hatari::Machine::Ste, true},
    {"mode0_two_bitmaps", "coffee.bmp", "-0 --pixpal=2 --blockoflines=5", false, hatari::Machine::Ste, true},
    {"mode0_two_palettes_diffused", "chelsea.bmp", "-0 --pixpal=3", true, hatari::Machine::Ste, true},
    // Shorter pictures: black below them, on a black palette row.
    {"mode2_137_lines", "chelsea.bmp", "-0 --mode=2 --blockoflines=4", false, hatari::Machine::Ste, false, 137},
    {"mode0_1_line_two_palettes", "coffee.bmp", "-0 --pixpal=3", false, hatari::Machine::Ste, true, 1},
};

// The top `lines` lines of a sample (a bottom-up 24-bit BMP of 320 x 200, as they are).
void write_top_lines(const std::string& sample, int lines, const std::string& path) {
    const std::vector<uint8_t> whole = testsupport::read_file(testsupport::sample(sample));
    constexpr size_t kHeader = 54, kRow = 320 * 3;
    std::vector<uint8_t> part(kHeader + lines * kRow);
    std::copy(whole.begin(), whole.begin() + kHeader, part.begin());
    std::copy(whole.end() - lines * kRow, whole.end(), part.begin() + kHeader);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) part[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, static_cast<uint32_t>(part.size()));
    put32(22, lines);
    put32(34, static_cast<uint32_t>(lines * kRow));
    testsupport::write_file(path, part);
}

void PrintTo(const ViewerCase& c, std::ostream* os) {
    *os << c.sample << " " << c.options << (c.machine == hatari::Machine::St ? " on a plain ST" : "");
}

class ViewerOnSte : public ::testing::TestWithParam<ViewerCase> {
protected:
    void SetUp() override {
        if (!hatari::installed()) GTEST_SKIP() << "hatari is not installed (Debian package hatari): the viewer is not run";
        dir_ = testsupport::make_temp_dir("viewer");
    }
    void TearDown() override {
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    }

    // Encodes a sample as pic.bmp with the viewer; returns false when tavrim fails.
    bool encode(const ViewerCase& c) {
        if (c.lines < 200)
            write_top_lines(c.sample, c.lines, dir_ + "/pic.bmp");
        else
            fs::copy_file(testsupport::sample(c.sample), dir_ + "/pic.bmp");
        std::string args = std::string(c.options) + " --preview=1 --prg=" + (c.diffused ? "2" : "1") + " pic.bmp";
        testsupport::RunResult r = testsupport::run_tavrim(dir_, args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.exit_code == 0;
    }

    // One frame against the preview; with two sets two frames against the two previews,
    // in either order (which set the first frame shows depends on the start-up time).
    void expect_preview(const std::string& program, int frame, const ViewerCase& c) {
        std::vector<std::string> shots = {dir_ + "/frame.bmp"};
        std::vector<std::string> previews = {dir_ + (c.diffused ? "/Fpic_preview.bmp" : "/pic_preview.bmp")};
        if (c.two_sets) {
            shots.push_back(dir_ + "/next_frame.bmp");
            previews.push_back(dir_ + (c.diffused ? "/pic_previewF2.bmp" : "/pic_preview2.bmp"));
        }
        const std::string log = hatari::take_frames(dir_, program, shots, frame, c.machine);
        for (const std::string& shot : shots) ASSERT_TRUE(fs::exists(shot)) << log;
        hatari::Difference d = hatari::compare_frames(shots[0], previews[0], c.machine);
        if (c.two_sets) {
            hatari::Difference second = hatari::compare_frames(shots[1], previews[1], c.machine);
            if (d.pixels != 0 || second.pixels != 0) {
                hatari::Difference swapped = hatari::compare_frames(shots[0], previews[1], c.machine);
                hatari::Difference swapped_second = hatari::compare_frames(shots[1], previews[0], c.machine);
                if (swapped.pixels == 0 && swapped_second.pixels == 0) d = second = swapped;
            }
            EXPECT_EQ(second.pixels, 0) << "second frame: " << second.where << " (kept in " << dir_ << ")";
        }
        EXPECT_EQ(d.pixels, 0) << "pixels differ: " << d.where << " (kept in " << dir_ << ")";
    }

    std::string dir_;
};

TEST_P(ViewerOnSte, FrameIsThePreview) {
    const ViewerCase& c = GetParam();
    if (!encode(c)) return;
    expect_preview(dir_ + "/pic.PRG", kFrame, c);
}

INSTANTIATE_TEST_SUITE_P(Modes, ViewerOnSte, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ViewerCase>& info) { return info.param.name; });

class PackedViewerOnSte : public ViewerOnSte {};

// The packer turns the viewer program into a self-extracting one, which unpacks it and
// hands over; the viewer then finds its data through the base page the stub fills.
TEST_F(PackedViewerOnSte, SelfExtractingProgramShowsThePreview) {
    const ViewerCase c{"packed", "chelsea.bmp", "-0 --mode=2", false};
    if (!encode(c)) return;
    const std::string command = "cd '" + dir_ + "' && '" PACKER_BIN "' c3 pic.PRG >packer.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string sfx = dir_ + "/PIC.SFX";  // the packer writes upper-case names
    ASSERT_TRUE(fs::exists(sfx));
    ASSERT_LT(fs::file_size(sfx), fs::file_size(dir_ + "/pic.PRG"));
    expect_preview(sfx, kFrame + 20, c);
}

class LaunchedViewerOnSte : public ViewerOnSte {};

// Loaded as TOS loads it, wherever that is: base page 0x2A3A0 (so the data must move by
// another distance to reach a 256-byte boundary), the rest of memory 0xA5, not zero.
// Filling 4 MiB takes the launcher some 200 frames.
TEST_F(LaunchedViewerOnSte, ViewerLoadedHighShowsThePreview) {
    const ViewerCase c{"launched", "coffee.bmp", "-0 --blockoflines=4", false, hatari::Machine::Ste4MiB};
    if (!encode(c)) return;
    fs::copy_file(dir_ + "/pic.PRG", dir_ + "/TARGET.PRG");
    fs::copy_file(VIEWER_LAUNCHER, dir_ + "/LAUNCH.PRG");
    expect_preview(dir_ + "/LAUNCH.PRG", 400, c);
}

// Offset of a label of the viewer's text, from the listing's symbols.
unsigned viewer_label(const std::string& label) {
    const std::map<std::string, uint32_t> symbols = testfiles::read_symbols(VIEWER_SYMBOLS);
    const auto found = symbols.find(label);
    if (found != symbols.end()) return found->second;
    ADD_FAILURE() << "no label " << label;
    return 0;
}

class KeyOnSte : public ViewerOnSte {};

// A key press ends the program: it gets back to user mode and calls Pterm0, which
// ends the emulator when it runs without a TOS.
TEST_F(KeyOnSte, KeyPressEndsTheProgramInUserMode) {
    const ViewerCase c{"key", "coffee.bmp", "-0", false};
    if (!encode(c)) return;
    char line[64], reached[32];
    const unsigned pterm = hatari::kTextStart + viewer_label("pterm0");
    std::snprintf(line, sizeof line, "b pc = $%x && sr & $2000 = 0 :lock\n", pterm);
    std::snprintf(reached, sizeof reached, "CPU=$%x,", pterm);
    hatari::KeyRun run = hatari::press_key(dir_, dir_ + "/pic.PRG", dir_ + "/frame.bmp", kFrame, line);
    ASSERT_TRUE(run.shot) << run.log;
    EXPECT_TRUE(run.ended) << "still running after the key press";
    EXPECT_NE(run.log.find(reached), std::string::npos)
        << "Pterm0 not reached in user mode:\n" << run.log.substr(run.log.size() > 2000 ? run.log.size() - 2000 : 0);
}

}  // namespace
