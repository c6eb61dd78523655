// Runs the encoder on small pictures and decodes its Atari files the way the Atari
// shows them: bitplanes give each pixel's register, the register and the column give
// the visible slot through the timing tables, and the slot's palette word in the
// block's row gives the colour. That colour must be the matching preview's.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPictureLines = 8;
constexpr int kHeader = 54;

struct Case {
    int mode_record;
    int shift_option;  // --shiftpixels=, 0 shifts left by 5, 9 right by 4
    int block_lines;
    int pixpal_value;
    bool grid16;       // a picture on the grid of 16 makes the run's colour step 16
    int refine_level = 0;  // --refine=
};

std::string describe(const Case& c) {
    return "mode" + std::to_string(c.mode_record) + "_shift" + std::to_string(c.shift_option) + "_blocks" +
           std::to_string(c.block_lines) + "_pixpal" + std::to_string(c.pixpal_value) + (c.grid16 ? "_step16" : "_step17") +
           (c.refine_level ? "_refine" + std::to_string(c.refine_level) : "");
}

std::string case_name(const testing::TestParamInfo<Case>& info) { return describe(info.param); }

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << describe(c); }

int width_of(int record) { return record == 3 ? 416 : 320; }

// Blocks start at line 1, except blocks of 5 lines whose first one starts at line 0.
int block_of(const Case& c, int y) { return (y - (c.block_lines == 5 ? 0 : 1)) / c.block_lines; }

// A busy picture: many colours on every line, so most registers are used.
testsupport::Rgb picture(int x, int y, bool grid16) {
    int r = (x * 5 + y * 37) % 256, g = (x * x / 7 + y * 11) % 256, b = (255 - x * 3 + y * 19 + 256 * 4) % 256;
    if (grid16) return {r / 16 * 16, g / 16 * 16, b / 16 * 16};
    return {r | 1, g, b};  // odd reds keep the step at 17
}

// Where the sections of an Atari file start, from the layout of the mode.
struct FileLayout {
    size_t bitmap_at, first_rows_at, first_end, second_at, size;
};

FileLayout layout_of(const Case& c, bool first_pass_file, int colours) {
    bool overscan = c.mode_record == 3;
    // One palette row per reference line c < lines + block lines, so the last block
    // may lie wholly below the picture.
    static const int kFirstReference[] = {0, 1, 1, 2, 2, 2, 3};
    size_t blocks = 0;
    for (int ref = kFirstReference[c.block_lines]; ref < kPictureLines + c.block_lines; ref += c.block_lines) ++blocks;
    size_t w = width_of(c.mode_record);
    FileLayout l{};
    l.bitmap_at = overscan && first_pass_file ? 208 : 0;
    size_t section = l.bitmap_at + kPictureLines * w / 2;
    // Overscan: 40 zero words, then the buffer's 32 zero words and B x 48 + 8 words of rows.
    l.first_rows_at = section + (overscan ? (40 + 32) * 2 : 0);
    l.first_end = section + (overscan ? 80 + (blocks * 48 + 8) * 2 : blocks * colours * 2);
    l.second_at = l.first_end;
    l.size = l.second_at + (c.pixpal_value == 3 ? kPictureLines * colours * 2 : 0);
    return l;
}

struct Decoded {
    int mismatches = 0, missing = 0, first_mismatch_x = 0, first_mismatch_y = 0;
    int missing_outside_last_block = 0;
    std::set<int> colours;
};

int register_at(const Bytes& file, size_t bitmap_at, int w, int x, int y) {
    size_t group = bitmap_at + static_cast<size_t>(y - 1) * (w / 2) + ((x - 1) / 16) * 8;
    int bit = 15 - (x - 1) % 16, reg = 0;
    for (int p = 0; p < 4; ++p) {
        int word = (file[group + 2 * p] << 8) | file[group + 2 * p + 1];
        reg |= ((word >> bit) & 1) << p;
    }
    return reg;
}

int level_of(int nibble) { return ((nibble & 7) << 1) | (nibble >> 3); }

// Decodes every pixel of `bitmap_file` with the palette words of `palette_file`
// (first or second set) and compares it with the preview.
Decoded decode(const Timing& tim, const Case& c, const Bytes& bitmap_file, const FileLayout& bitmap_layout, const Bytes& palette_file,
               const FileLayout& palette_layout, bool second_set, const Bytes& preview, int step, int colours) {
    Decoded d;
    int w = width_of(c.mode_record);
    int last_block = block_of(c, kPictureLines);
    for (int y = 1; y <= kPictureLines; ++y)
        for (int x = 1; x <= w; ++x) {
            int reg = register_at(bitmap_file, bitmap_layout.bitmap_at, w, x, y);
            int slot = -1;
            for (int s = tim.debutlimit; s <= tim.limit + 1; ++s)
                if (tim.paletteactive[x][s] == 1 && tim.paletteFinale[s] == reg) slot = s;
            int rgb[3] = {0, 0, 0};  // a register without a slot here stays black
            if (slot >= 0) {
                int block = block_of(c, y);
                size_t at = second_set ? palette_layout.second_at + 2 * (colours * (y - 1) + slot - 2)
                                       : palette_layout.first_rows_at + 2 * (colours * block + slot - 2);
                size_t end = second_set ? palette_layout.size : palette_layout.first_end;
                if (at + 2 > end) {
                    ++d.missing;
                    if (block != last_block) ++d.missing_outside_last_block;
                    continue;
                }
                int word = (palette_file[at] << 8) | palette_file[at + 1];
                for (int ch = 0; ch < 3; ++ch) rgb[ch] = level_of((word >> (8 - 4 * ch)) & 15) * step;
            }
            size_t p = kHeader + static_cast<size_t>(kPictureLines - y) * w * 3 + (x - 1) * 3;
            bool same = preview[p + 2] == rgb[0] && preview[p + 1] == rgb[1] && preview[p] == rgb[2];
            if (!same && d.mismatches++ == 0) {
                d.first_mismatch_x = x;
                d.first_mismatch_y = y;
            }
            d.colours.insert(rgb[0] * 65536 + rgb[1] * 256 + rgb[2]);
        }
    return d;
}

class AtariDecode : public testsupport::EncoderTestWithParam<Case> {
};

TEST_P(AtariDecode, FilesShowWhatThePreviewsShow) {
    const Case c = GetParam();
    static const int kColours[] = {54, 80, 48, 48, 0};
    std::string dir = testsupport::make_temp_dir();
    testsupport::write_bmp24(dir + "/pic.bmp", width_of(c.mode_record), kPictureLines,
                             [&](int x, int y) { return picture(x, y, c.grid16); });
    std::string options = "-0 --preview=1 --shiftpixels=" + std::to_string(c.shift_option) +
                          " --blockoflines=" + std::to_string(c.block_lines) +
                          " --pixpal=" + std::to_string(c.pixpal_value) +
                          " --refine=" + std::to_string(c.refine_level) + " ";
    auto run = testsupport::run_tavrim(dir, options + "--mode=" + std::to_string(c.mode_record) + " pic.bmp");
    ASSERT_EQ(run.exit_code, 0) << run.err;

    // Mode 4 is mode 0 without palette words: its bitmap is decoded with the
    // palettes of the same run in mode 0.
    Case palette_case = c;
    std::string palette_dir = dir;
    if (c.mode_record == 4) {
        palette_case.mode_record = 0;
        palette_dir = dir + "/mode0";
        std::filesystem::create_directory(palette_dir);
        std::filesystem::copy_file(dir + "/pic.bmp", palette_dir + "/pic.bmp");
        ASSERT_EQ(testsupport::run_tavrim(palette_dir, options + "--mode=0 pic.bmp").exit_code, 0);
    }
    int colours = kColours[palette_case.mode_record];

    cfg.mode = &modes[c.mode_record];
    cfg.shiftpixels = c.shift_option - 5;
    build_timing_tables(cfg, tim);
    int step = c.grid16 ? 16 : 17;

    struct Pairing {
        const char *bitmap, *palette, *preview;
        bool first_pass, second_set;
    };
    std::vector<Pairing> pairings = {{"pic.TVR", "pic.TVR", "pic_preview.bmp", true, false},
                                     {"Fpic.TVR", "Fpic.TVR", "Fpic_preview.bmp", false, false}};
    if (c.pixpal_value == 3) {
        pairings.push_back({"pic.TVR", "pic.TVR", "pic_preview2.bmp", true, true});
        pairings.push_back({"picF2.tVR", "Fpic.TVR", "pic_previewF2.bmp", false, true});
    }
    for (const Pairing& p : pairings) {
        Bytes bitmap_file = testsupport::read_file(dir + "/" + p.bitmap);
        Bytes palette_file = testsupport::read_file(palette_dir + "/" + p.palette);
        Bytes preview = testsupport::read_file(dir + "/" + p.preview);
        FileLayout bitmap_layout = layout_of(c, p.first_pass, kColours[c.mode_record]);
        bool f2 = std::string(p.bitmap) == "picF2.tVR";
        size_t bitmap_size = f2 ? kPictureLines * width_of(c.mode_record) / 2 : bitmap_layout.size;
        FileLayout palette_layout = layout_of(palette_case, p.first_pass, colours);
        ASSERT_EQ(bitmap_file.size(), bitmap_size) << p.bitmap;
        ASSERT_EQ(palette_file.size(), palette_layout.size) << p.palette;
        ASSERT_EQ(preview.size(), kHeader + kPictureLines * width_of(c.mode_record) * 3u) << p.preview;
        Decoded d = decode(tim, c, bitmap_file, bitmap_layout, palette_file, palette_layout, p.second_set, preview, step,
                           colours);
        EXPECT_EQ(d.mismatches, 0) << p.bitmap << " against " << p.preview << ", first at column "
                                   << d.first_mismatch_x << " line " << d.first_mismatch_y;
        // Only the overscan section leaves words out, at the end of its last row.
        EXPECT_EQ(d.missing_outside_last_block, 0) << p.bitmap;
        if (c.mode_record != 3 || p.second_set) {
            EXPECT_EQ(d.missing, 0) << p.bitmap;
        }
        EXPECT_GT(d.colours.size(), 20u) << p.bitmap << ": too few colours to tell anything";
    }
    std::filesystem::remove_all(dir);
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (int record = 0; record <= 3; ++record)
        for (int shift : {0, 9})
            for (int blocks : {1, 3}) cases.push_back({record, shift, blocks, 1, (shift == 9) != (blocks == 3)});
    cases.push_back({4, 5, 1, 1, false});
    cases.push_back({4, 5, 3, 1, true});
    cases.push_back({0, 5, 3, 3, false});
    cases.push_back({1, 9, 1, 3, true});
    cases.push_back({3, 0, 3, 3, false});
    // The last reference line lies below the picture (blocks of 6: lines 3 and 9).
    for (int blocks : {2, 4, 5, 6}) cases.push_back({blocks % 4, 9, blocks, 1, blocks == 4});
    // Refined records: the palettes and pixel choices no longer come from the lists.
    cases.push_back({0, 5, 1, 1, false, 1});
    cases.push_back({1, 9, 3, 1, true, 2});
    cases.push_back({2, 0, 6, 1, false, 1});
    cases.push_back({3, 9, 1, 1, false, 2});
    cases.push_back({4, 5, 1, 1, false, 2});
    cases.push_back({2, 5, 2, 1, true, 3});
    cases.push_back({3, 0, 1, 1, false, 3});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Runs, AtariDecode, testing::ValuesIn(all_cases()), case_name);

}  // namespace
