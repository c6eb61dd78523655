// Refinement of the block records (--refine): hand-made records on tiny layouts
// whose best answer is known, every block of small runs checked against true
// distances recomputed here, and the run report of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "prep/prep.h"
#include "test_support.h"
#include "tiny_block.h"

namespace {

constexpr int kLine = 5;

long long true_distance(const int* colour, const int16_t* target) {
    long long dr = colour[0] - target[1], dg = colour[1] - target[2], db = colour[2] - target[3];
    return 3 * dr * dr + 6 * dg * dg + db * db;
}

// True total of lines first .. last as the record shows them.
long long record_total(Targets& tgt, Timing& tim, Record& rec, int first, int last) {
    long long total = 0;
    for (int y = first; y <= last; ++y)
        for (int x = 1; x <= tim.largeur; ++x)
            total += true_distance(&rec.vecteurfinalsaved[rec.palettesaved[y][x].segment][y][1], tgt.vecteurinit[x][y]);
    return total;
}

// ---------------------------------------------------------------- hand-made records

struct Colour {
    int r, g, b;  // levels
};

struct TinyCase {
    const char* name;
    int refine_level;
    int step;
    std::vector<tiny::Span> spans;
    std::vector<Colour> columns;  // the target of each column, one line
    std::vector<Colour> start;    // each optimised slot's colour in the record to refine
    std::vector<int> start_slot;  // each column's slot in that record
};

void set_record(Targets& tgt, Record& rec, const TinyCase& c) {
    for (size_t k = 0; k < c.start.size(); ++k) {
        int* f = rec.vecteurfinalsaved[k + 2][kLine];
        f[1] = c.start[k].r * c.step;
        f[2] = c.start[k].g * c.step;
        f[3] = c.start[k].b * c.step;
    }
    for (size_t i = 0; i < c.columns.size(); ++i) {
        const Colour& t = c.columns[i];
        tiny::set_pixel(tgt, static_cast<int>(i) + 1, kLine, t.r * c.step, t.g * c.step, t.b * c.step);
        rec.palettesaved[kLine][i + 1] = {c.start_slot[i], 0};
    }
}

class TinyRefineTest : public testsupport::EncoderTestWithParam<TinyCase> {
protected:
    void SetUp() override {
        tiny::default_parameters(tune);
        tgt.height = 10;
    }

    // Lays the case out, sets its record and refines it at `level`.
    void refine_case(const TinyCase& c, int level) {
        tiny::set_layout(tim, static_cast<int>(c.columns.size()), c.spans);
        tiny::set_block(blk, o, kLine);
        tgt.nbbitsroundint = c.step;
        tgt.nbbitsround = c.step;
        cfg.refine = level;
        set_record(tgt, rec, c);
        refine_block_record(in, rec, o);
    }
};

// Few colours, each where a slot that can hold it is visible: the refined record
// shows every pixel exactly, and its distances and total say so.
TEST_P(TinyRefineTest, FewColoursThatTheSlotsCanHoldEndWithoutError) {
    const TinyCase& c = GetParam();
    refine_case(c, c.refine_level);
    EXPECT_GT(rec.refine_error_before[kLine], 0);
    EXPECT_EQ(record_total(tgt, tim, rec, kLine, kLine), 0);
    EXPECT_EQ(o.bestdistancemoyenne, 0);
    for (int x = 1; x <= tim.largeur; ++x) {
        EXPECT_EQ(rec.palettesaved[kLine][x].distance, 0) << "column " << x;
        EXPECT_EQ(tim.paletteactive[x][rec.palettesaved[kLine][x].segment], 1) << "column " << x;
    }
    EXPECT_EQ(rec.refine_error_after[kLine], 0);
}

const TinyCase kTinyCases[] = {
    // Each slot starts a level off its own colour, every pixel on the wrong one.
    {"TwoSlotsNearTheirColours", 1, 17, {{1, 6}, {1, 6}},
     {{2, 4, 6}, {2, 4, 6}, {2, 4, 6}, {9, 1, 15}, {9, 1, 15}, {9, 1, 15}},
     {{3, 4, 5}, {8, 2, 15}}, {3, 3, 3, 2, 2, 2}},
    // On the grid of 16 the levels are multiples of 16, and level 15 is 240.
    {"GridOf16", 1, 16, {{1, 4}, {1, 4}}, {{15, 15, 15}, {15, 15, 15}, {0, 7, 0}, {0, 7, 0}},
     {{14, 14, 15}, {1, 7, 0}}, {2, 2, 2, 2}},
    // Both slots start alike, so every pixel takes slot 2 and the rounds alone stop at
    // the mean of the two colours; the sweep gives slot 3 one of them.
    {"SweepSplitsTwoColoursFromOneSlot", 2, 17, {{1, 6}, {1, 6}},
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {12, 12, 12}, {12, 12, 12}, {12, 12, 12}}, {{6, 6, 6}, {6, 6, 6}},
     {2, 2, 2, 2, 2, 2}},
    // Partial spans: columns 1-3 only see slot 2, 7-9 see slots 3 and 4, the middle
    // ones slots 2 and 3. Each slot starts near the colour it can hold, and pixels
    // start on a visible slot that is not theirs.
    {"PartialSpans", 1, 17, {{1, 6}, {4, 9}, {7, 9}},
     {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {15, 0, 9}, {15, 0, 9}, {15, 0, 9}},
     {{1, 3, 3}, {7, 6, 7}, {14, 0, 9}}, {2, 2, 2, 2, 2, 2, 3, 3, 3}},
    // Slot 4 starts black, so the rounds give slot 3 the mean of the two right-hand
    // colours; the sweep gives slot 4 the far one and the rounds slot 3 the other.
    {"PartialSpansSweep", 2, 17, {{1, 6}, {4, 9}, {7, 9}},
     {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {15, 0, 9}, {15, 0, 9}, {15, 0, 9}},
     {{1, 2, 3}, {7, 7, 7}, {0, 0, 0}}, {2, 2, 2, 3, 3, 3, 3, 3, 3}},
    // Slot 2 shows red level 6 where the pixels of its own columns 1 and 2 want 5,
    // slot 3 red 5 where its own column 6 wants 6. One level apart there is no
    // colour in between, so neither the means nor any single colour improve on
    // that; exchanging the two colours shows every pixel exactly.
    {"ExchangeOfTwoSlotsColours", 3, 17, {{1, 5}, {2, 6}},
     {{5, 5, 5}, {5, 5, 5}, {6, 5, 5}, {5, 5, 5}, {6, 5, 5}, {6, 5, 5}}, {{6, 5, 5}, {5, 5, 5}},
     {2, 2, 2, 2, 2, 3}},
};

INSTANTIATE_TEST_SUITE_P(Records, TinyRefineTest, testing::ValuesIn(kTinyCases),
                         [&](const testing::TestParamInfo<TinyCase>& info) { return info.param.name; });

const TinyCase& tiny_case(const std::string& name) {
    return *std::find_if(std::begin(kTinyCases), std::end(kTinyCases), [&](const TinyCase& c) { return c.name == name; });
}

TEST_F(TinyRefineTest, RoundsAloneStopAtTheMeanWhereTheSweepIsNeeded) {
    refine_case(tiny_case("SweepSplitsTwoColoursFromOneSlot"), 1);
    // The fixture only shows the sweep at work if the rounds cannot split the colours.
    EXPECT_GT(record_total(tgt, tim, rec, kLine, kLine), 0);
    for (int x = 1; x <= 6; ++x) EXPECT_EQ(rec.palettesaved[kLine][x].segment, 2);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][1], 6 * 17);  // the mean 6 * 17 = 102
    EXPECT_EQ(rec.vecteurfinalsaved[3][kLine][1], 6 * 17);  // no pixels: kept
}

// One slot over a line of pixels of the same green and blue: its red becomes the
// level nearest to the pixels' mean red, whatever the slot started with.
TEST_F(TinyRefineTest, ASlotTakesTheLevelNearestToItsPixelsMean) {
    struct Case {
        int step;
        std::vector<int> reds;
        int level;
    } cases[] = {
        {17, {0, 20}, 1},          // mean 10: 0.59 of a step
        {17, {0, 0, 0, 25}, 0},    // mean 6.25: 0.37
        {17, {255, 255, 230}, 15}, // mean 246.7: 14.5 and a bit
        {17, {255, 238, 238}, 14}, // mean 243.7: 14.33
        {16, {0, 24}, 1},          // mean 12: 0.75
        {16, {255, 255}, 15},      // 15.9 clamps to 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", level " << c.level);
        tiny::default_parameters(tune);
        tgt.height = 10;
        const int width = static_cast<int>(c.reds.size());
        tiny::set_layout(tim, width, {{1, width}});
        tiny::set_block(blk, o, kLine);
        tgt.nbbitsroundint = c.step;
        tgt.nbbitsround = c.step;
        cfg.refine = 1;
        for (int x = 1; x <= width; ++x) {
            tiny::set_pixel(tgt, x, kLine, c.reds[x - 1], 5 * c.step, 5 * c.step);
            rec.palettesaved[kLine][x] = {2, 0};
        }
        rec.vecteurfinalsaved[2][kLine][1] = 7 * c.step;
        refine_block_record(in, rec, o);
        EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][1], c.level * c.step);
        EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][2], 5 * c.step);
        EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][3], 5 * c.step);
    }
}

TEST_F(TinyRefineTest, FieldTwelveNamesTheColoursEntryInTheGlobalList) {
    tiny::set_layout(tim, 4, {{1, 4}, {1, 4}});
    tiny::set_block(blk, o, kLine);
    cfg.refine = 1;
    for (int x = 1; x <= 4; ++x) {
        tiny::set_pixel(tgt, x, kLine, x <= 2 ? 34 : 170, 0, 0);
        rec.palettesaved[kLine][x] = {x <= 2 ? 2 : 3, 0};
    }
    rec.vecteurfinalsaved[2][kLine][1] = 17;
    rec.vecteurfinalsaved[3][kLine][1] = 153;
    // The global list holds red level 10 twice and not red level 2.
    o.unik_colors_segment_nb[tim.limit + 2] = 3;
    o.unik_colors_global_id[tim.limit + 2][1] = tiny::code(1, 0, 0);
    o.unik_colors_global_id[tim.limit + 2][2] = tiny::code(10, 0, 0);
    o.unik_colors_global_id[tim.limit + 2][3] = tiny::code(10, 0, 0);
    refine_block_record(in, rec, o);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][1], 34);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][12], 0);
    EXPECT_EQ(rec.vecteurfinalsaved[3][kLine][1], 170);
    EXPECT_EQ(rec.vecteurfinalsaved[3][kLine][12], 2);
}

// ---------------------------------------------------------------- whole blocks of small runs

struct RunCase {
    const char* options;
    int width;
    bool grid16;
};

// "-1 --refine=2 --mode=1" gives "1_refine2_mode1".
std::string run_case_name(const testing::TestParamInfo<RunCase>& info) {
    std::string name;
    for (const char* at = info.param.options; *at; ++at) {
        if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
        if (*at == ' ') name += '_';
    }
    return name + (info.param.grid16 ? "_step16" : "");
}

constexpr int kRunLines = 8;

testsupport::Rgb busy_colour(int x, int y, bool grid16) {
    int r = (x * 5 + y * 37) % 256, g = (x * x / 7 + y * 11) % 256, b = (255 - x * 3 + y * 19 + 1024) % 256;
    if (grid16) return {r / 16 * 16, g / 16 * 16, b / 16 * 16};
    return {r | 1, g, b};
}

// After --refine=2 no single slot can lower the total by taking any other colour,
// every pixel of its span taking the cheaper of it and its best other visible slot.
void expect_no_better_colour(Targets& tgt, Timing& tim, Record& rec, int first_line, int last_line) {
    struct Pixel {
        const int16_t* target;
        long long other;  // the best other visible slot's distance
    };
    for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) {
        std::vector<Pixel> span;
        for (int y = first_line; y <= last_line; ++y)
            for (int x = tim.span_first(s); x < tim.span_end(s); ++x) {
                Pixel p{tgt.vecteurinit[x][y], 1LL << 40};
                for (const int* t = tim.paletteactive_id[x]; *t >= 0; ++t)
                    if (*t != s) p.other = std::min(p.other, true_distance(&rec.vecteurfinalsaved[*t][y][1], p.target));
                span.push_back(p);
            }
        auto cost = [&](const int* rgb) {
            long long total = 0;
            for (const Pixel& p : span) total += std::min(p.other, true_distance(rgb, p.target));
            return total;
        };
        const long long now = cost(&rec.vecteurfinalsaved[s][first_line][1]);
        for (int code = 0; code < kCodes; ++code) {
            const int rgb[3] = {code_level(code, 0) * tgt.nbbitsroundint, code_level(code, 1) * tgt.nbbitsroundint,
                                code_level(code, 2) * tgt.nbbitsroundint};
            ASSERT_GE(cost(rgb), now) << "slot " << s << " is better off with code " << code;
        }
    }
}

// Where only the exchange helps, the rounds keep both colours and no single colour
// would help either, so the sweeps could not mend it; level 2's one exchange pass
// does.
TEST_F(TinyRefineTest, OnlyTheExchangeMendsTwoColoursOnTheWrongSlots) {
    const TinyCase& c = tiny_case("ExchangeOfTwoSlotsColours");
    refine_case(c, 1);
    // Columns 1 and 6 stay a level of red off: 3 * 17^2 each.
    EXPECT_EQ(record_total(tgt, tim, rec, kLine, kLine), 2 * 3 * 17 * 17);
    EXPECT_EQ(rec.vecteurfinalsaved[2][kLine][1], 6 * 17);
    EXPECT_EQ(rec.vecteurfinalsaved[3][kLine][1], 5 * 17);
    expect_no_better_colour(tgt, tim, rec, kLine, kLine);
    refine_case(c, 2);
    EXPECT_EQ(record_total(tgt, tim, rec, kLine, kLine), 0);
}

// After --refine=3 no two slots whose spans share columns lower the total by
// exchanging their colours, every pixel taking its nearest visible slot.
void expect_no_better_exchange(const Targets& tgt, const Timing& tim, const Record& rec, int first_line, int last_line) {
    std::vector<const int*> colour(tim.limit + 2);
    for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) colour[s] = &rec.vecteurfinalsaved[s][first_line][1];
    auto total = [&] {
        long long sum = 0;
        for (int y = first_line; y <= last_line; ++y)
            for (int x = 1; x <= tim.largeur; ++x) {
                long long best = 1LL << 40;
                for (const int* t = tim.paletteactive_id[x]; *t >= 0; ++t)
                    best = std::min(best, true_distance(colour[*t], tgt.vecteurinit[x][y]));
                if (tim.paletteactive_idnb[x] > 0) sum += best;
            }
        return sum;
    };
    const long long now = total();
    for (int a = tim.debutlimit; a <= tim.limit + 1; ++a)
        for (int b = a + 1; b <= tim.limit + 1; ++b) {
            if (tim.span_first(a) >= tim.span_end(b) || tim.span_first(b) >= tim.span_end(a)) continue;
            std::swap(colour[a], colour[b]);
            ASSERT_GE(total(), now) << "slots " << a << " and " << b << " are better off exchanged";
            std::swap(colour[a], colour[b]);
        }
}

class RefinedBlocks : public testsupport::EncoderTestWithParam<RunCase> {
protected:
    void SetUp() override {
        const RunCase& c = GetParam();
        std::vector<std::string> words = {"tavrim"};
        for (const char* at = c.options; *at;) {
            const char* end = std::strchr(at, ' ');
            if (!end) end = at + std::strlen(at);
            words.emplace_back(at, end);
            at = *end ? end + 1 : end;
        }
        words.emplace_back("pic.bmp");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        args = std::move(words);
        ASSERT_EQ(read_options(cfg, tune, ln, err, static_cast<int>(argv.size()), argv.data()), 0);
        tgt.height = kRunLines;
        build_timing_tables(cfg, tim);
        testing::internal::CaptureStdout();  // the block line
        ASSERT_EQ(setup_line_blocks(cfg, tgt, blk, ln, err), 0);
        testing::internal::GetCapturedStdout();
        std::vector<unsigned char> bmp(c.width * kRunLines * 3), bmp2(bmp.size(), 0);
        for (int y = 1; y <= kRunLines; ++y)
            for (int x = 1; x <= c.width; ++x) {
                testsupport::Rgb colour = busy_colour(x, y, c.grid16);
                unsigned char* p = &bmp[((kRunLines - y) * c.width + x - 1) * 3];
                p[0] = static_cast<unsigned char>(colour.b);
                p[1] = static_cast<unsigned char>(colour.g);
                p[2] = static_cast<unsigned char>(colour.r);
            }
        load_pictures(cfg, tgt, tim, ln, bmp.data(), bmp2.data());
        predither(cfg, tgt, tim, ln);
        detect_colour_step(cfg, tgt, tim);
        count_colours(cfg, tgt, tim, stats, ln);
        ASSERT_EQ(tgt.nbbitsroundint, c.grid16 ? 16 : 17);
    }

    void run_block(int line) {
        o.hhh3 = o.hhhh = line;
        o.rand.seed(2394);
        annealVek(in, rec, o);
    }

    std::vector<std::string> args;  // read_options keeps pointers into them
};

// Each block is optimised without refinement and then again with it: the refined
// record keeps to the block's own lines, is a true record of its choices, never
// costs more and got there by steps that each lowered the true total.
TEST_P(RefinedBlocks, RefinedRecordsAreTrueNeverWorseAndStayInTheirBlock) {
    const int wanted = cfg.refine;
    constexpr int kMarker = -7;
    for (int c = blk.hauteurdebut; c < blk.hauteurfinale + blk.hauteursegment; c += blk.hauteursegment) {
        SCOPED_TRACE("block at line " + std::to_string(c));
        const int first = c + blk.hhh_minus, last = c + blk.hhh_maxus;
        const int shown_last = std::min(last, tgt.height);
        // Dithering mode 1 runs the same search under the plain distance as the
        // refinement does, and refines nothing.
        const int options_dither = cfg.dither;
        cfg.refine = 0;
        cfg.dither = 1;
        run_block(c);
        cfg.dither = options_dither;
        const long long unrefined = record_total(tgt, tim, rec, first, shown_last);
        std::vector<long long> before;
        for (int y = first; y <= shown_last; ++y) before.push_back(0);
        for (int y = first; y <= shown_last; ++y)
            for (int x = 1; x <= tim.largeur; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    long long d = rec.vecteurfinalsaved[rec.palettesaved[y][x].segment][y][1 + ch] - tgt.vecteurinit[x][y][1 + ch];
                    before[y - first] += d * d;
                }
        // Rows of other lines carry a marker the refinement must leave alone.
        for (int y = 0; y < kLines; ++y)
            if (y < first || y > last) rec.palettesaved[y][1].distance = rec.vecteurfinalsaved[2][y][1] = kMarker;

        cfg.refine = wanted;
        run_block(c);
        for (int y = 0; y < kLines; ++y)
            if (y < first || y > last) {
                ASSERT_EQ(rec.palettesaved[y][1].distance, kMarker) << "line " << y;
                ASSERT_EQ(rec.vecteurfinalsaved[2][y][1], kMarker) << "line " << y;
            }

        const int n = o.refine_trail_nb;
        ASSERT_GE(n, 1);
        EXPECT_EQ(o.refine_trail[0], unrefined);
        for (int i = 1; i < n; ++i) EXPECT_LT(o.refine_trail[i], o.refine_trail[i - 1]) << "step " << i;
        if (wanted == 1) {
            EXPECT_LE(n, 1 + kRefineRounds);
        }
        // The sweeps end when one changes nothing; the first block is enough to see it.
        if (wanted >= 2 && c == blk.hauteurdebut) expect_no_better_colour(tgt, tim, rec, first, shown_last);
        if (wanted == 3 && c == blk.hauteurdebut) expect_no_better_exchange(tgt, tim, rec, first, shown_last);
        EXPECT_EQ(record_total(tgt, tim, rec, first, shown_last), o.refine_trail[n - 1]);
        EXPECT_LE(o.refine_trail[n - 1], unrefined);

        long long record_sum = 0;
        for (int y = first; y <= last; ++y) {
            for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) {
                const int* f = rec.vecteurfinalsaved[s][y];
                for (int ch = 1; ch <= 3; ++ch) {
                    EXPECT_EQ(f[ch] % tgt.nbbitsroundint, 0) << "slot " << s;
                    EXPECT_LE(f[ch], 15 * tgt.nbbitsroundint) << "slot " << s;
                    EXPECT_EQ(f[ch], rec.vecteurfinalsaved[s][c][ch]) << "slot " << s << " line " << y;
                }
                for (int ch = 4; ch <= 6; ++ch) EXPECT_EQ(f[ch], 0);
                if (f[12] > 0) {
                    const int m = tgt.nbbitsroundint;
                    const int code = code_of(f[1] / m, f[2] / m, f[3] / m);
                    EXPECT_EQ(o.unik_colors_global_id[tim.limit + 2][f[12]], code) << "slot " << s;
                }
            }
            for (int x = 1; x <= tim.largeur; ++x) {
                const SlotDistance p = rec.palettesaved[y][x];
                if (tim.paletteactive_idnb[x] > 0) {
                    ASSERT_EQ(tim.paletteactive[x][p.segment], 1) << "column " << x;
                    ASSERT_GE(p.segment, tim.debutlimit);
                }
                EXPECT_EQ(p.distance, true_distance(&rec.vecteurfinalsaved[p.segment][y][1], tgt.vecteurinit[x][y]))
                    << "column " << x << " line " << y;
                record_sum += p.distance;
            }
        }
        EXPECT_EQ(o.bestdistancemoyenne, record_sum);
        for (int y = first; y <= shown_last; ++y) {
            EXPECT_EQ(rec.refine_error_before[y], before[y - first]) << "line " << y;
            long long after = 0;
            for (int x = 1; x <= tim.largeur; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    long long d = rec.vecteurfinalsaved[rec.palettesaved[y][x].segment][y][1 + ch] - tgt.vecteurinit[x][y][1 + ch];
                    after += d * d;
                }
            EXPECT_EQ(rec.refine_error_after[y], after) << "line " << y;
        }
    }
}

// The levels build on one search: each goes on from where the level below stops,
// by steps that never raise the total, so no block ends higher at a higher level.
TEST_P(RefinedBlocks, NoLevelEndsAboveTheLevelBelow) {
    for (int c = blk.hauteurdebut; c < blk.hauteurfinale + blk.hauteursegment; c += blk.hauteursegment) {
        SCOPED_TRACE("block at line " + std::to_string(c));
        const int first = c + blk.hhh_minus, shown_last = std::min(c + blk.hhh_maxus, tgt.height);
        long long below = 0;
        for (int level = 1; level <= 3; ++level) {
            cfg.refine = level;
            run_block(c);
            const long long total = record_total(tgt, tim, rec, first, shown_last);
            if (level > 1) {
                EXPECT_LE(total, below) << "--refine=" << level;
            }
            below = total;
        }
    }
}

const RunCase kRunCases[] = {
    {"-1 --refine=1", 320, false},
    {"-1 --refine=2", 320, true},
    {"-1 --refine=2 --mode=1 --shiftpixels=9", 320, false},  // columns 1-4 show no optimised slot
    {"-1 --refine=1 --mode=2 --blockoflines=3", 320, false},
    {"-1 --refine=2 --mode=3 --shiftpixels=0", 416, false},
    {"-1 --refine=1 --blockoflines=6", 320, false},           // the last block reaches past the picture
    {"-1 --refine=2 --mode=2 --shiftpixels=9 --blockoflines=6", 320, true},
    {"-1 --refine=2 --dith=1", 320, false},
    {"-1 --refine=1 --dith=4 --mode=1", 320, false},
    {"-1 --refine=3", 320, false},
    {"-1 --refine=3 --mode=3 --shiftpixels=2 --blockoflines=2", 416, true},
    {"-1 --refine=3 --mode=1 --dith=4 --blockoflines=6", 320, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, RefinedBlocks, testing::ValuesIn(kRunCases), run_case_name);

// ---------------------------------------------------------------- the program

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 54; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(a.size() - 54)));
}

using RefineRun = testsupport::EncoderTest;

TEST_F(RefineRun, TheReportEndsWithTheFirstPassPsnrBeforeAndAfter) {
    const std::string dir = testsupport::make_temp_dir();
    testsupport::write_bmp24(dir + "/pic.bmp", 320, kRunLines, [&](int x, int y) { return busy_colour(x, y, false); });
    const std::vector<uint8_t> picture = testsupport::read_file(dir + "/pic.bmp");
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE("--refine=" + std::to_string(level));
        const std::string option = "--refine=" + std::to_string(level);
        testsupport::RunResult r = testsupport::run_tavrim(dir, "-1 --preview=1 " + option + " pic.bmp");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.out, m,
                                      std::regex("saved_nbfailed=[^\n]*\nrefine=" + std::to_string(level) +
                                                 " first pass ([0-9]+\\.[0-9]{2}) dB -> ([0-9]+\\.[0-9]{2}) dB\n$")))
            << r.out;
        const double before = std::stod(m[1]), after = std::stod(m[2]);
        EXPECT_GT(after, before);
        // Without pre-dithering the targets are the picture itself.
        EXPECT_NEAR(after, psnr(picture, testsupport::read_file(dir + "/pic_preview.bmp")), 0.006);
    }
    testsupport::RunResult plain = testsupport::run_tavrim(dir, "-1 pic.bmp");
    EXPECT_EQ(plain.out.find("refine="), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
