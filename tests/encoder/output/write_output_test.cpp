// The output stage on synthetic block records: which files, their sizes, preview
// rows and headers, and files that cannot be created.
#include <cerrno>
#include <set>
#include <vector>

#include "output_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Lists every entry of the working directory, directories included, so comparing with a full set
// also catches a file that should not have been written.
std::set<std::string> files_here() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.insert(entry.path().filename().string());
    return names;
}

// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, because a
// value of 128 or more shifted by 24 would not fit a signed int; the other three cannot overflow.
uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The expected sizes are sums of parts. A 200-line bitmap takes 200 x 160 = 32000 bytes, and mode
// 0 adds 108 palette bytes per block, so 32000 + 200 x 108 = 53600. Blocks of 3 lines round up:
// 200 lines give 67 palette rows. With pixpal 2 or 3, mode 0 appends 200 x 108 = 21600 more bytes,
// even when the first palettes are in blocks. A 320-pixel preview is 54 + 320 x 200 x 3 = 192054.
TEST_F(SyntheticRun, FilesAndSizesFollowTheModeAndPaletteCount) {
    struct Case {
        int record, lines, block_lines, pixpal_value;
        // An f2 of -1 goes with the rows whose file set has no picF2.tVR: it is what size_of must
        // give for a file that is not there.
        long tvr, ftvr, f2, preview;
        std::set<std::string> files;
    } cases[] = {
        {0, 200, 1, 1, 53600, 53600, -1, 192054, {"pic.TVR", "Fpic.TVR", "pic_preview.bmp", "Fpic_preview.bmp"}},
        {1, 200, 1, 1, 64000, 64000, -1, 192054, {"pic.TVR", "Fpic.TVR", "pic_preview.bmp", "Fpic_preview.bmp"}},
        {2, 200, 1, 1, 51200, 51200, -1, 192054, {"pic.TVR", "Fpic.TVR", "pic_preview.bmp", "Fpic_preview.bmp"}},
        {4, 200, 1, 1, 32000, 32000, -1, 192054, {"pic.TVR", "Fpic.TVR", "pic_preview.bmp", "Fpic_preview.bmp"}},
        {0, 200, 3, 1, 32000 + 67 * 108, 32000 + 67 * 108, -1, 192054,
         {"pic.TVR", "Fpic.TVR", "pic_preview.bmp", "Fpic_preview.bmp"}},
        // Overscan: a blank line before the first-pass bitmap, then 40 zero words and
        // B x 48 + 8 palette words.
        {3, 229, 1, 1, 208 + 229 * 208 + 80 + (229 * 48 + 8) * 2, 229 * 208 + 80 + (229 * 48 + 8) * 2, -1,
         54 + 416 * 229 * 3, {"pic.TVR", "Fpic.TVR", "pic_preview.bmp", "Fpic_preview.bmp"}},
        {0, 200, 1, 2, 53600 + 21600, 53600 + 21600, 32000, 192054,
         {"pic.TVR", "Fpic.TVR", "picF2.tVR", "pic_preview.bmp", "pic_preview2.bmp", "Fpic_preview.bmp",
          "pic_previewF2.bmp"}},
        {0, 200, 3, 3, 32000 + 67 * 108 + 21600, 32000 + 67 * 108 + 21600, 32000, 192054,
         {"pic.TVR", "Fpic.TVR", "picF2.tVR", "pic_preview.bmp", "pic_preview2.bmp", "Fpic_preview.bmp",
          "pic_previewF2.bmp"}},
        {3, 229, 1, 3, 208 + 229 * 208 + 80 + (229 * 48 + 8) * 2 + 229 * 96,
         229 * 208 + 80 + (229 * 48 + 8) * 2 + 229 * 96, 229 * 208, 54 + 416 * 229 * 3,
         {"pic.TVR", "Fpic.TVR", "picF2.tVR", "pic_preview.bmp", "pic_preview2.bmp", "Fpic_preview.bmp",
          "pic_previewF2.bmp"}},
        {4, 200, 1, 3, 32000, 32000, 32000, 192054,
         {"pic.TVR", "Fpic.TVR", "picF2.tVR", "pic_preview.bmp", "pic_preview2.bmp", "Fpic_preview.bmp",
          "pic_previewF2.bmp"}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty directory, since files left by the case before would show
        // up in the exact comparison of names below.
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
        set_mode(c.record, c.lines, c.block_lines);
        cfg.pixpal = c.pixpal_value;
        cfg.ispreview = 1;
        write_header_source();
        std::string what = "mode " + std::to_string(c.record) + " pixpal " + std::to_string(c.pixpal_value) +
                           " blocks of " + std::to_string(c.block_lines);
        EXPECT_EQ(run_output(), 0) << what;
        // The table lists only what the run writes. The source picture pic.bmp lies in the same
        // directory, so it is added before comparing.
        std::set<std::string> expected = c.files;
        expected.insert("pic.bmp");
        EXPECT_EQ(files_here(), expected) << what;
        EXPECT_EQ(size_of("pic.TVR"), c.tvr) << what;
        EXPECT_EQ(size_of("Fpic.TVR"), c.ftvr) << what;
        EXPECT_EQ(size_of("picF2.tVR"), c.f2) << what;
        // Walks the table's own set and not the directory, so the source pic.bmp is not measured;
        // the .TVR files had their sizes checked above.
        for (const std::string& name : c.files) {
            if (name.find(".bmp") == std::string::npos) continue;
            EXPECT_EQ(size_of(name), c.preview) << what << " " << name;
        }
    }
}

// With pixpal 3 the second diffused bitmap picF2.tVR is still written when previews are off; just
// the .bmp outputs go away.
TEST_F(SyntheticRun, WithoutPreviewOnlyTheAtariFilesAreWritten) {
    cfg.pixpal = 3;
    write_header_source();
    run_output();
    EXPECT_EQ(files_here(), (std::set<std::string>{"pic.bmp", "pic.TVR", "Fpic.TVR", "picF2.tVR"}));
}

TEST_F(SyntheticRun, PreviewRowsRunFromTheBottomLineAndCapAt255) {
    set_mode(0, 3);
    cfg.ispreview = 1;
    write_header_source();
    // Top-right pixel: slot 9; bottom-left pixel: slot 2 with a red above 255.
    rec.palettesaved[1][320].segment = 9;
    // The colour is indexed by slot, line and channel 1 to 3 for red, green and blue. Three
    // different values make a swapped channel visible: 17, 34, 51 must come back as 51, 34, 17.
    rec.vecteurfinalsaved[9][1][1] = 17;
    rec.vecteurfinalsaved[9][1][2] = 34;
    rec.vecteurfinalsaved[9][1][3] = 51;
    rec.palettesaved[3][1].segment = 2;
    // A plain cast to a byte would turn 300 into 44; the preview has to show 255. Green is left
    // unset and is expected as 0.
    rec.vecteurfinalsaved[2][3][1] = 300;
    rec.vecteurfinalsaved[2][3][3] = 68;
    run_output();
    Bytes p = testsupport::read_file("pic_preview.bmp");
    ASSERT_EQ(p.size(), 54u + 320 * 3 * 3);
    EXPECT_EQ(Bytes(p.begin() + 54, p.begin() + 57), (Bytes{68, 0, 255}));  // blue, green, red
    EXPECT_EQ(Bytes(p.end() - 3, p.end()), (Bytes{51, 34, 17}));
}

// Checks the same choice of register twice, as a colour in the preview and as plane bits in
// Fpic.TVR.
TEST_F(SyntheticRun, DiffusedPreviewShowsTheChosenRegistersColour) {
    set_mode(0, 2);
    cfg.ispreview = 1;
    write_header_source();
    // Every pixel of the top line reads register 4 as its own target; the bottom
    // line is black on black.
    for (int x = 0; x < 320; ++x) {
        // The remainder of 14 keeps the largest value, 17 x (13 + 2), at 255. Even there red and
        // green are 221 and 238, so register 4 stays the one exact match among registers that are
        // otherwise all 255.
        for (int c = 0; c < 3; ++c) tgt.paletteOriginale[x][1][c] = 17 * (x % 14 + c);
        for (int r = 0; r < kRegisters; ++r)
            for (int c = 0; c < 3; ++c) dif.palette1ereOptimisation[1][x][c][r] = r == 4 ? 17 * (x % 14 + c) : 255;
    }
    run_output();
    Bytes p = testsupport::read_file("Fpic_preview.bmp");
    Bytes tvr = testsupport::read_file("Fpic.TVR");
    ASSERT_EQ(p.size(), 54u + 320 * 3 * 2);
    for (int x = 0; x < 320; ++x) {
        // The top line is the second row of the two-line file, so it starts 320 x 3 bytes after
        // the header: column 0 is at 54 + 960 = 1014.
        size_t top = 54 + 320 * 3 + 3 * x;
        EXPECT_EQ(Bytes(p.begin() + top, p.begin() + top + 3), (Bytes{static_cast<uint8_t>(17 * (x % 14 + 2)),
                                                                       static_cast<uint8_t>(17 * (x % 14 + 1)),
                                                                       static_cast<uint8_t>(17 * (x % 14))}))
            << "column " << x;
    }
    // Register 4 = plane 2 set for all 16 pixels of every group of the top line.
    EXPECT_EQ(Bytes(tvr.begin(), tvr.begin() + 8), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0, 0}));
    // A line takes 160 bytes, so this is the first group of the second line. All four plane words
    // must be zero, which is register 0.
    EXPECT_EQ(Bytes(tvr.begin() + 160, tvr.begin() + 168), (Bytes(8, 0)));
}

TEST_F(SyntheticRun, TwoPalettesWithoutPairsGiveZeroDiffusedBitmaps) {
    cfg.pixpal = 2;
    for (int x = 0; x < 320; ++x)
        for (int y = 1; y <= 200; ++y)
            for (int r = 0; r < kRegisters; ++r) dif.palette1ereOptimisation[y][x][0][r] = 17 * r;
    // Gives the first-pass bitmap some set bits, so the last check below can tell an empty
    // diffused bitmap from a run that wrote zeros everywhere.
    for (int x = 1; x <= 320; ++x) rec.palettesaved[1][x].segment = 7;
    run_output();
    Bytes f = testsupport::read_file("Fpic.TVR");
    Bytes f2 = testsupport::read_file("picF2.tVR");
    Bytes first = testsupport::read_file("pic.TVR");
    // Fpic.TVR carries palettes after its bitmap, so only the first 32000 bytes are compared;
    // picF2.tVR is the bitmap alone and is compared whole.
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 32000), Bytes(32000, 0));
    EXPECT_EQ(f2, Bytes(32000, 0));
    EXPECT_NE(Bytes(first.begin(), first.begin() + 32000), Bytes(32000, 0));
}

// The header of pic.bmp is copied only when it describes exactly the preview rows.
TEST_F(SyntheticRun, PreviewHeaderIsCopiedOnlyWhenItFitsTheRows) {
    // Each patch overwrites bytes of a valid header from offset at. For example, 0xA0, 0x01 at
    // offset 18 makes the width 416 instead of 320.
    struct Case {
        const char* what;
        size_t at;
        Bytes patch;
        bool copied;
    } cases[] = {
        {"matching header", 0, {}, true},
        {"top-down rows", 22, {0x38, 0xFF, 0xFF, 0xFF}, false},   // height -200
        {"longer information header", 10, {122, 0, 0, 0, 108}, false},
        {"another width", 18, {0xA0, 0x01}, false},
        {"another height", 22, {199}, false},
        {"32 bits per pixel", 28, {32}, false},
        {"compressed", 30, {1}, false},
        {"not a BMP", 0, {'X'}, false},
    };
    for (const Case& c : cases) {
        set_mode(0, 200);
        cfg.ispreview = 1;
        // Writes pic.bmp afresh for each case, so the patch of the case before does not carry
        // over.
        write_header_source();
        Bytes source = testsupport::read_file("pic.bmp");
        source[38] = 0xC4;  // 3780 pixels per metre: tells a copy from a formed header
        source[39] = 0x0E;
        std::copy(c.patch.begin(), c.patch.end(), source.begin() + c.at);
        testsupport::write_file("pic.bmp", source);
        run_output();
        Bytes preview = testsupport::read_file("Fpic_preview.bmp");
        ASSERT_EQ(preview.size(), 192054u) << c.what;
        Bytes header(preview.begin(), preview.begin() + 54);
        if (c.copied) {
            EXPECT_EQ(header, Bytes(source.begin(), source.begin() + 54)) << c.what;
        } else {
            // A resolution of 2835 and not the marked 3780 shows that the header was formed. The
            // height must then be the run's 200, also where the source says -200 or 199.
            EXPECT_EQ(le32(header, 38), 2835u) << c.what;
            EXPECT_EQ(le32(header, 22), 200u) << c.what;
        }
    }
}

// Without a base.bmp beside it, an input not named *.bmp lends its own header, and
// nothing is reported.
TEST_F(SyntheticRun, InputNotNamedBmpGivesItsOwnHeaderSilently) {
    // Both names lead to the same output name, Fphoto_preview.bmp: an upper-case extension is
    // dropped, and a name without one is used as it is.
    for (const char* name : {"photo.BMP", "photo"}) {
        cfg.arg = name;
        cfg.ispreview = 1;
        // The picture has the run's own width and height, so its header fits the preview rows and
        // can be copied.
        testsupport::write_bmp24(name, tim.largeur, tgt.height, [&](int, int) { return testsupport::Rgb{0, 0, 0}; });
        Bytes source = testsupport::read_file(name);
        source[38] = 0xC4;  // 3780 pixels per metre: tells a copy from a formed header
        source[39] = 0x0E;
        testsupport::write_file(name, source);
        EXPECT_EQ(run_output(), 0) << name;
        EXPECT_EQ(err.take(), "") << name;
        Bytes preview = testsupport::read_file("Fphoto_preview.bmp");
        ASSERT_EQ(preview.size(), 192054u) << name;
        EXPECT_EQ(Bytes(preview.begin(), preview.begin() + 54), Bytes(source.begin(), source.begin() + 54)) << name;
        fs::remove(name);
    }
}

// A missing source is reported once, yet the preview is still written with a header built from the
// run's size.
TEST_F(SyntheticRun, FormedHeaderDescribesA24BitBottomUpPicture) {
    set_mode(3, 229);
    cfg.ispreview = 1;
    run_output();  // no pic.bmp at all
    EXPECT_EQ(err.take(), "pic.bmp: " + system_error_text(ENOENT) + "\n");
    Bytes p = testsupport::read_file("pic_preview.bmp");
    ASSERT_EQ(p.size(), 54u + 416 * 229 * 3);
    uint32_t image = 416 * 229 * 3;
    Bytes expected = {'B', 'M'};
    // File size, reserved word, offset of the pixels, information header size, width and height.
    // The size is 54 + 416 x 229 x 3 = 285846; rows of 1248 bytes are a multiple of 4 and need no
    // padding.
    for (uint32_t v : {54 + image, 0u, 54u, 40u, 416u, 229u}) {
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Two 16-bit fields, one plane and 24 bits per pixel, which is why they are not in the 32-bit
    // loops.
    expected.insert(expected.end(), {1, 0, 24, 0});
    // Compression, image size, the two resolutions and the two colour counts, which are zero for a
    // picture without a colour table.
    for (uint32_t v : {0u, image, 2835u, 2835u, 0u, 0u}) {
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 54), expected);
}

TEST_F(SyntheticRun, FileThatCannotBeCreatedIsReportedAndTheOthersWritten) {
    cfg.pixpal = 3;
    cfg.ispreview = 1;
    write_header_source();
    // A directory of the same name makes opening the file for writing fail with EISDIR, whatever
    // rights the user running the tests has.
    fs::create_directory("Fpic.TVR");
    fs::create_directory("pic_preview.bmp");
    // The result is 1 although two files fail: it is not a count of failures.
    EXPECT_EQ(run_output(), 1);
    // One line per file, in the order of the files, as perror words it.
    EXPECT_EQ(err.take(), "pic_preview.bmp: " + system_error_text(EISDIR) + "\nFpic.TVR: " +
                              system_error_text(EISDIR) + "\n");
    EXPECT_EQ(size_of("pic.TVR"), 53600 + 21600);
    EXPECT_EQ(size_of("picF2.tVR"), 32000);
    EXPECT_EQ(size_of("pic_preview2.bmp"), 192054);
    EXPECT_EQ(size_of("Fpic_preview.bmp"), 192054);
    EXPECT_EQ(size_of("pic_previewF2.bmp"), 192054);
    // The two blocking directories are listed as well, so the set is the same as for a run where
    // every file was created.
    EXPECT_EQ(files_here(), (std::set<std::string>{"pic.bmp", "pic.TVR", "Fpic.TVR", "picF2.tVR", "pic_preview.bmp",
                                                   "pic_preview2.bmp", "Fpic_preview.bmp", "pic_previewF2.bmp"}));
}

// Only the fixed words around the two timings are matched, because the seconds differ from run to
// run.
TEST_F(SyntheticRun, VerboseRunNamesEachStepInOrder) {
    cfg.pixpal = 3;
    cfg.verbose = 1;
    write_header_source();
    testing::internal::CaptureStdout();
    run_output();
    std::string out = testing::internal::GetCapturedStdout();
    const char* steps[] = {"Pal \n", "Write bitmap \n", "Write pal \n", "Floyd \n", "floyd ", " seconds\n",
                           "Write pal 108 200 \n", "Pa2 \n", "Write pa2 108 200 \n", "files ", " seconds\n"};
    // Each search starts where the previous match ended, so a step printed too early is not found.
    // This also makes the two " seconds" entries match different lines; other text may stand
    // between the steps.
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = out.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing \"" << step << "\" in:\n" << out;
        at = found + std::strlen(step);
    }
}

}  // namespace
