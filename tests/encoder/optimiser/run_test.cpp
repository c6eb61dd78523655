// Whole runs: the run driver in the process on a small picture, checked against
// costs recomputed here from the saved choices, and the tavrim program itself.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "prep/prep.h"
#include "test_support.h"
#include "tiny_block.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 6;

testsupport::Rgb picture_colour(int x, int y) {
    return {(x * 5 + y * 40) % 256, (x * 3 + 100) % 256, (255 - x / 2 + y * 9) % 256};
}

// One pixel's cost under a colour without dithering: the weighted square error,
// a quarter of it when the colour is darker than the target in the channel sum.
long long pixel_cost(const int* colour, const testsupport::Rgb& target) {
    int dr = colour[0] - target.r, dg = colour[1] - target.g, db = colour[2] - target.b;
    long long d = 3LL * dr * dr + 6LL * dg * dg + 1LL * db * db;
    return -(dr + dg + db) > 0 ? d / 4 : d;
}

class RunDriverTest : public testsupport::EncoderTest {
protected:
    void SetUp() override {
        tiny::default_parameters(tune);
        tgt.height = kHeight;
        build_timing_tables(cfg, tim);
        ASSERT_EQ(setup_line_blocks(cfg, tgt, blk, ln, err), 0);
        bmp.assign(kWidth * kHeight * 3, 0);
        bmp2.assign(kWidth * kHeight * 3, 0);
        for (int y = 1; y <= kHeight; ++y)
            for (int x = 1; x <= kWidth; ++x) {
                testsupport::Rgb c = picture_colour(x, y);
                unsigned char* p = &bmp[((kHeight - y) * kWidth + x - 1) * 3];
                p[0] = static_cast<unsigned char>(c.b);
                p[1] = static_cast<unsigned char>(c.g);
                p[2] = static_cast<unsigned char>(c.r);
            }
        dir = testsupport::make_temp_dir();
        testsupport::write_bmp24(dir + "/small.bmp", kWidth, kHeight,
                                 [&](int x, int y) { return picture_colour(x + 1, y + 1); });
        ASSERT_EQ(chdir(dir.c_str()), 0);
        cfg.arg = "small.bmp";
    }
    void TearDown() override {
        ASSERT_EQ(chdir("/"), 0);
        std::filesystem::remove_all(dir);
    }

    std::vector<unsigned char> bmp, bmp2;
    std::string dir;
};

TEST_F(RunDriverTest, TheTotalIsTheSumOfTheSavedChoicesAndEachIsTheCheapestVisibleSlot) {
    convert(run, outs, bmp.data(), bmp2.data());
    EXPECT_EQ(tgt.nbbitsroundint, 17);
    long long total = 0;
    for (int y = 1; y <= kHeight; ++y) {
        for (int x = 1; x <= kWidth; ++x) {
            SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
            const testsupport::Rgb target = picture_colour(x, y);
            const SlotDistance saved = rec.palettesaved[y][x];
            ASSERT_EQ(tim.paletteactive[x][saved.segment], 1);
            ASSERT_GE(saved.segment, tim.debutlimit);
            const long long own = pixel_cost(&rec.vecteurfinalsaved[saved.segment][y][1], target);
            EXPECT_EQ(saved.distance, own);
            for (const int* t = tim.paletteactive_id[x]; *t >= 0; ++t)
                EXPECT_LE(own, pixel_cost(&rec.vecteurfinalsaved[*t][y][1], target)) << "slot " << *t;
            // The first-pass table shows the saved slot's colour in its register.
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(dif.palette1ereOptimisation[y][x - 1][ch][tim.paletteFinale[saved.segment]],
                          rec.vecteurfinalsaved[saved.segment][y][1 + ch]);
            total += own;
        }
    }
    EXPECT_EQ(rep.bestdistancemoyenneall, static_cast<double>(total));
    EXPECT_TRUE(testsupport::file_exists(dir + "/small.TVR"));
}

// The colour-step samples come from the seed option: the detection draws from a
// generator of its own, seeded with it. One column
// lies off the grid of 16; whether a run keeps step 17 depends on whether the
// seed's 49 samples reach it.
TEST_F(RunDriverTest, TheSeedOptionDecidesWhichPixelsTheColourStepSamples) {
    constexpr int kOffGridColumn = 100;  // 0-based picture column
    testsupport::write_bmp24(dir + "/grid.bmp", kWidth, 2, [&](int x, int) {
        return testsupport::Rgb{x == kOffGridColumn ? 33 : 32, 48, 64};
    });
    // Samples of a two-line picture: column 1 + rand() % 319 (1-based), then a line draw.
    auto samples_column = [&](unsigned seed) {
        o.rand.seed(seed);
        bool hit = false;
        for (int i = 0; i < 49; ++i) {
            hit = hit || o.rand.next() % (kWidth - 1) + 1 == kOffGridColumn + 1;
            o.rand.next();
        }
        return hit;
    };
    unsigned hitting = 1, missing = 1;
    while (!samples_column(hitting)) ++hitting;
    while (samples_column(missing)) ++missing;
    for (auto [seed_value, step] : {std::pair{hitting, 17}, std::pair{missing, 16}}) {
        SCOPED_TRACE("seed " + std::to_string(seed_value));
        tiny::default_parameters(tune);
        std::string seed_option = "--seed=" + std::to_string(seed_value);
        char program[] = "tavrim", quality[] = "-1", name[] = "grid.bmp";
        char* argv[] = {program, quality, seed_option.data(), name};
        EncoderState fresh;
        ASSERT_EQ(encode_run(fresh.run, fresh.outs, 4, argv), 0);
        EXPECT_EQ(fresh.tgt.nbbitsroundint, step);
    }
}

// Everything a run prints with its times blanked out.
std::string without_times(const std::string& out) {
    static const std::regex times("[0-9]+\\.[0-9]+ sec");
    return std::regex_replace(out, times, "T sec");
}

const char* const kWrittenFiles[] = {"small.TVR", "Fsmall.TVR", "smallF2.tVR"};

// The files of the run, removed after reading so that the next run writes its own.
std::vector<std::vector<uint8_t>> take_written_files(const std::string& dir) {
    std::vector<std::vector<uint8_t>> files;
    for (const char* name : kWrittenFiles) {
        files.push_back(testsupport::read_file(dir + "/" + name));
        std::filesystem::remove(dir + "/" + name);
    }
    return files;
}

// Blocks must not depend on what the block before them on the same state left
// behind (list clears, hash buckets, cost cells of earlier rows), nor on which
// thread runs them. So the blocks are taken in reverse order on one thread, and
// in order on three, each run from a freshly reset process state: the files and
// what the run prints must be those of the run in order on one thread.
TEST_F(RunDriverTest, BlockOrderAndThreadCountChangeNeitherTheFilesNorTheOutput) {
    struct Case {
        int pixpal, ligneX3, refine;
    } cases[] = {{1, 1, 0}, {3, 1, 0}, {1, 3, 0}, {3, 2, 0}, {2, 2, 0}, {1, 1, 2}, {1, 3, 1}, {1, 2, 3}};
    struct Way {
        const char* name;
        int threads;
        bool reversed;
    } ways[] = {{"in order, one thread", 1, false}, {"reversed, one thread", 1, true}, {"in order, three threads", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixpal " << c.pixpal << ", blocks of " << c.ligneX3 << " lines, refine "
                                        << c.refine);
        std::vector<std::vector<uint8_t>> first_files;
        std::string first_out;
        for (const Way& w : ways) {
            SCOPED_TRACE(w.name);
            testsupport::EncoderState s;  // each run on a state of its own
            tiny::default_parameters(s.tune);
            s.tgt.height = kHeight;
            s.cfg.pixpal = c.pixpal;
            s.cfg.ligneX3 = c.ligneX3;
            s.cfg.refine = c.refine;
            s.cfg.verbose = 1;
            s.cfg.arg = "small.bmp";
            build_timing_tables(s.cfg, s.tim);
            testing::internal::CaptureStdout();
            ASSERT_EQ(setup_line_blocks(s.cfg, s.tgt, s.blk, s.ln, s.err), 0);
            s.cfg.threads = w.threads;
            std::vector<int> order(s.blk.count());
            for (int n = 0; n < s.blk.count(); ++n) order[n] = n;
            ASSERT_GE(order.size(), 2u);
            if (w.reversed) std::reverse(order.begin(), order.end());
            convert_in_order(s.run, s.outs, bmp.data(), bmp2.data(), order);
            const std::string out = without_times(testing::internal::GetCapturedStdout());
            const auto files = take_written_files(dir);
            if (first_out.empty()) {
                first_out = out;
                first_files = files;
                continue;
            }
            EXPECT_TRUE(files == first_files) << "the files differ";
            EXPECT_TRUE(out == first_out) << "the standard output differs";
        }
    }
}

// The report lines without their times.
std::string report_values(const std::string& out) {
    std::string kept;
    std::regex times(" in [0-9.]+ sec");
    size_t from = 0;
    while (from < out.size()) {
        size_t end = out.find('\n', from);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(from, end - from);
        if (line.rfind("timer", 0) != 0) kept += std::regex_replace(line, times, "") + "\n";
        from = end + 1;
    }
    return kept;
}

class TavrimRunTest : public testsupport::EncoderTest {
protected:
    void SetUp() override {
        dir = testsupport::make_temp_dir();
        testsupport::write_bmp24(dir + "/small.bmp", kWidth, 8, [&](int x, int y) { return picture_colour(x + 1, y + 1); });
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(TavrimRunTest, PrintsTheReportAndNothingOnAStandardErrorThatIsNoTerminal) {
    testsupport::RunResult r = testsupport::run_tavrim(dir, "-1 small.bmp");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("ligneX3=1 hhh_minus=0 hhh_maxus=0 hauteursegment=1 \n"), std::string::npos);
    for (int t = 1; t <= 11; ++t)
        EXPECT_TRUE(std::regex_search(r.out, std::regex("\ntimer" + std::to_string(t) + " [0-9]+\\.[0-9]{8} seconds \n")))
            << "timer" << t;
    EXPECT_NE(r.out.find("mode=0 quality=1 dither=0 nb_loop_fast_init=150 power_quality=0.97000000 "
                         "power_temperature=666666 bis_method=0 \n"),
              std::string::npos);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nbestdistancemoyenneall=[0-9]+\\.[0-9]{8} in [0-9]+\\.[0-9]{3} sec "
                                                    "nbiteration_moindrescarres=[0-9]+ \n")));
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nsaved_nbOK=([0-9]+) saved_nb0OK=\\1 saved_nb1OK=0 "
                                                    "saved_nb2_9OK=0 saved_nb10OK=0 \n")));
    EXPECT_NE(r.out.find("saved_nbfailed=0 saved_nb0ffailed=0 saved_nb1failed=0 saved_nb2_9failed=0 "
                         "saved_nb10failed=0 \n"),
              std::string::npos);
}

TEST_F(TavrimRunTest, RunsAreReproducibleAndTheSeedDoesNotChangeThePalettes) {
    testsupport::RunResult first = testsupport::run_tavrim(dir, "-1 small.bmp");
    ASSERT_EQ(first.exit_code, 0);
    std::vector<uint8_t> tvr = testsupport::read_file(dir + "/small.TVR");
    std::vector<uint8_t> ftvr = testsupport::read_file(dir + "/Fsmall.TVR");
    ASSERT_FALSE(tvr.empty());
    testsupport::RunResult again = testsupport::run_tavrim(dir, "-1 small.bmp");
    EXPECT_EQ(report_values(again.out), report_values(first.out));
    EXPECT_EQ(testsupport::read_file(dir + "/small.TVR"), tvr);
    EXPECT_EQ(testsupport::read_file(dir + "/Fsmall.TVR"), ftvr);
    // Another seed only moves the colour-step samples, which find step 17 again.
    testsupport::RunResult seeded = testsupport::run_tavrim(dir, "-1 --seed=7 small.bmp");
    EXPECT_EQ(report_values(seeded.out), report_values(first.out));
    EXPECT_EQ(testsupport::read_file(dir + "/small.TVR"), tvr);
}

// What the program prints, verbose lines included, reads the same line for line
// whatever the number of threads: each block's lines come whole and in block order.
TEST_F(TavrimRunTest, TheStandardOutputDoesNotDependOnTheThreadCount) {
    const char* const options[] = {"-1 --verbose", "-1 --verbose --pixpal=3 --blockoflines=2",
                                   "-0 --verbose --pixpal=2 --dith=3", "-1 --verbose --refine=2 --blockoflines=3"};
    for (const char* o : options) {
        SCOPED_TRACE(o);
        const testsupport::RunResult one = testsupport::run_tavrim(dir, std::string(o) + " --threads=1 small.bmp");
        ASSERT_EQ(one.exit_code, 0) << one.err;
        for (const char* threads : {" --threads=3", " --threads=8", ""}) {
            const testsupport::RunResult many = testsupport::run_tavrim(dir, std::string(o) + threads + " small.bmp");
            ASSERT_EQ(many.exit_code, 0) << many.err;
            EXPECT_TRUE(without_times(many.out) == without_times(one.out)) << "with" << threads;
        }
    }
}

// The pair builder's first two lines of a block show the count the block before
// (in block order) left, as a run of the blocks one after the other on one state
// shows it, whichever thread or state ran that block.
TEST_F(TavrimRunTest, FirstPairLinesShowTheCountTheBlockBeforeLeft) {
    for (const char* threads : {"--threads=1", "--threads=3"}) {
        SCOPED_TRACE(threads);
        const testsupport::RunResult r =
            testsupport::run_tavrim(dir, std::string("-1 --verbose --pixpal=3 ") + threads + " small.bmp");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::regex line("\n (u|t|zz) color uniques y=([0-9]+) nb=([0-9]+) ");
        int blocks = 0, left = 0;
        for (auto m = std::sregex_iterator(r.out.begin(), r.out.end(), line); m != std::sregex_iterator(); ++m) {
            const std::string step = (*m)[1];
            const int nb = std::stoi((*m)[3]);
            if (step == "zz") {
                left = nb;
                continue;
            }
            EXPECT_EQ(nb, left) << step << " line of the block at y=" << (*m)[2];
            if (step == "u") ++blocks;
        }
        EXPECT_EQ(blocks, 8);
        EXPECT_GT(left, 0);
    }
}

}  // namespace
