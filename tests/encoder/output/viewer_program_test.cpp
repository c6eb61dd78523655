// The viewer program: its GEMDOS header, the viewer's text with the run's parameters,
// the bytes of the .TVR file it shows, and the runs it is refused for.
#include <set>
#include <vector>

#include "frontend/frontend.h"
#include "output_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

uint32_t be16(const Bytes& b, size_t at) { return (b[at] << 8) | b[at + 1]; }
uint32_t be32(const Bytes& b, size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }

// A first-pass bitmap and palette rows that are not all zero: slot 2 + (x + y) mod 48.
void fill_block_record(Targets& tgt, Timing& tim, Record& rec) {
    for (int y = 1; y <= tgt.height; ++y)
        for (int x = 1; x <= tim.largeur; ++x) rec.palettesaved[y][x].segment = 2 + (x + y) % 48;
    for (int s = 2; s <= tim.limit + 1; ++s)
        for (int y = 1; y <= tgt.height; ++y)
            for (int c = 1; c <= 3; ++c) rec.vecteurfinalsaved[s][y][c] = 17 * ((s + y + c) % 16);
}

TEST_F(SyntheticRun, ViewerProgramHoldsTheViewerAndTheTvrBytes) {
    struct Case {
        int record, lines, block_lines, shift, prg_value, pixpal_value;
        int first_block;  // lines of the first palette row
        int sets, first_rows;
        const char* shown;
    } cases[] = {
        {2, 200, 1, 0, 1, 1, 1, 1, 200, "pic.TVR"},
        {2, 200, 1, -4, 1, 1, 1, 1, 200, "pic.TVR"},
        {2, 200, 3, 4, 2, 1, 3, 1, 67, "Fpic.TVR"},
        {0, 200, 1, 0, 1, 1, 1, 1, 200, "pic.TVR"},
        {0, 200, 3, 0, 2, 1, 3, 1, 67, "Fpic.TVR"},
        {0, 200, 1, 4, 1, 1, 1, 1, 200, "pic.TVR"},  // layout 0 has no shift; the viewer gets 0
        // Two palette sets: the file's second section follows the first.
        {2, 200, 3, 0, 1, 3, 3, 2, 67, "pic.TVR"},
        {0, 200, 1, 0, 2, 3, 1, 2, 200, "Fpic.TVR"},
        {0, 200, 3, 0, 1, 2, 3, 2, 67, "pic.TVR"},
        // Shorter pictures: the viewer clears the missing lines in its BSS.
        {2, 137, 3, 0, 1, 1, 3, 1, 46, "pic.TVR"},
        {0, 1, 1, 0, 1, 3, 1, 2, 1, "pic.TVR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.record << " blocks of " << c.block_lines << " shift "
                                        << c.shift << " prg " << c.prg_value << " pixpal " << c.pixpal_value
                                        << " lines " << c.lines);
        for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
        set_mode(c.record, c.lines, c.block_lines);
        cfg.shiftpixels = c.shift;
        cfg.prg = c.prg_value;
        cfg.pixpal = c.pixpal_value;
        fill_block_record(tgt, tim, rec);
        write_header_source();
        run_output();
        const Bytes program = testsupport::read_file("pic.PRG");
        const Bytes shown = testsupport::read_file(c.shown);
        if (c.pixpal_value != 2 && c.lines > 1) {  // else the error-diffused bitmap stays empty
            ASSERT_NE(testsupport::read_file("pic.TVR"), testsupport::read_file("Fpic.TVR"));
        }

        const uint32_t text = (kViewerCodeBytes + 1) & ~1u;
        ASSERT_EQ(program.size(), kProgramHeader + text + shown.size() + 4);
        EXPECT_EQ(be16(program, 0), 0x601Au);
        EXPECT_EQ(be32(program, 2), text);
        EXPECT_EQ(be32(program, 6), shown.size());
        EXPECT_EQ(be32(program, 10),
                  be32(Bytes(kViewerCode, kViewerCode + kViewerCodeBytes), kViewerBssAt) + (200 - c.lines) * 160);
        EXPECT_EQ(Bytes(program.begin() + 14, program.begin() + kProgramHeader), Bytes(14, 0))
            << "no symbols, no flags, relocated";

        Bytes expected_text(kViewerCode, kViewerCode + kViewerCodeBytes);
        expected_text.resize(text);
        const int words[][2] = {{kViewerLayoutAt, cfg.mode->id},
                                {kViewerFirstBlockAt, c.first_block},
                                {kViewerBlockLinesAt, c.block_lines},
                                {kViewerShiftAt, cfg.mode->id == 2 ? c.shift : 0},
                                {kViewerPalettesAt, c.sets},
                                {kViewerFirstRowsAt, c.first_rows},
                                {kViewerLinesAt, c.lines}};
        for (const auto& w : words) {
            expected_text[w[0]] = static_cast<uint8_t>(w[1] >> 8);
            expected_text[w[0] + 1] = static_cast<uint8_t>(w[1]);
        }
        EXPECT_EQ(Bytes(program.begin() + kProgramHeader, program.begin() + kProgramHeader + text), expected_text);
        EXPECT_EQ(Bytes(program.begin() + kProgramHeader + text, program.end() - 4), shown);
        EXPECT_EQ(Bytes(program.end() - 4, program.end()), Bytes(4, 0)) << "an empty relocation table";
    }
}

TEST_F(SyntheticRun, WithoutPrgNoProgramIsWritten) {
    write_header_source();
    run_output();
    EXPECT_FALSE(fs::exists("pic.PRG"));
}

// What the viewer can show: layouts 0 and 2 with their palette words, changes on
// 4-pixel steps, up to 200 lines, and the bitmap that goes with both palette sets.
TEST_F(SyntheticRun, ViewerRequestsItCannotShowAreRefused) {
    struct Case {
        int record, pixpal_value, shift, lines, prg_value;
        const char* refusal;  // part of the message, or null when accepted
    } cases[] = {
        {0, 1, 0, 200, 1, nullptr},
        {2, 1, 0, 200, 2, nullptr},
        {2, 1, -4, 200, 1, nullptr},
        {2, 1, 4, 200, 1, nullptr},
        {0, 1, -3, 200, 1, nullptr},  // layout 0 does not shift
        {0, 2, 0, 200, 1, nullptr},
        {2, 3, 0, 200, 1, nullptr},
        {0, 3, 0, 200, 2, nullptr},
        {1, 1, 0, 200, 1, "modes 0 and 2"},
        {3, 1, 0, 229, 1, "modes 0 and 2"},
        {4, 1, 0, 200, 1, "modes 0 and 2"},  // layout 0, but no palette words in the file
        {0, 2, 0, 200, 2, "--pixpal=2"},     // the second diffused bitmap is another file
        {2, 1, -5, 200, 1, "every 4 pixels"},
        {2, 1, 1, 200, 1, "every 4 pixels"},
        {2, 1, 3, 200, 2, "every 4 pixels"},
        {0, 1, 0, 199, 1, nullptr},
        {2, 3, 0, 1, 2, nullptr},
        {0, 1, 0, 201, 1, "at most 200 lines"},
        {2, 1, 0, 285, 1, "at most 200 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.record << " pixpal " << c.pixpal_value << " shift "
                                        << c.shift << " lines " << c.lines << " prg " << c.prg_value);
        set_mode(c.record, c.lines);
        cfg.pixpal = c.pixpal_value;
        cfg.shiftpixels = c.shift;
        cfg.prg = c.prg_value;
        const char* refusal = viewer_refusal(cfg, tgt);
        if (!c.refusal) {
            EXPECT_EQ(refusal, nullptr) << refusal;
            continue;
        }
        ASSERT_NE(refusal, nullptr);
        const std::string why = refusal;
        EXPECT_EQ(why.rfind("--prg: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << "one line";
        cfg.prg = 0;
        EXPECT_EQ(viewer_refusal(cfg, tgt), nullptr) << "without --prg nothing is refused";
    }
}

// The whole program: a refused run ends before anything is written.
using ViewerCommandLine = testsupport::EncoderTest;

TEST_F(ViewerCommandLine, RefusedRunsWriteNothing) {
    const std::string dir = testsupport::make_temp_dir();
    testsupport::write_bmp24(dir + "/pic.bmp", 320, 2, [&](int x, int y) {
        return testsupport::Rgb{x % 256, y * 100, 255 - x % 256};
    });
    for (const char* args :
         {"--prg=1 --mode=1 pic.bmp", "--prg=2 --pixpal=2 pic.bmp", "--prg=1 --mode=2 --shiftpixels=6 pic.bmp"}) {
        SCOPED_TRACE(args);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("pic.bmp: --prg: "), std::string::npos) << r.err;
        std::set<std::string> files;
        for (const auto& entry : fs::directory_iterator(dir)) files.insert(entry.path().filename().string());
        EXPECT_EQ(files, std::set<std::string>{"pic.bmp"});
    }
    fs::remove_all(dir);
}

}  // namespace
