// Candidate colour pairs of the two-palette mode, built on small synthetic blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "optimiser/optimiser.h"
#include "test_support.h"

namespace {

struct Pixel {
    int r, g, b, r2, g2, b2;
};

Pixel grey(int v) { return {v, v, v, v, v, v}; }

int level_of(int v) { return std::min(15, static_cast<int>(std::lround((v - 0.01) / 17.0))); }
int code3(int r, int g, int b) { return r * 256 + g * 16 + b; }
int pair_of(int first, int second) { return first + second * 4096; }
int pixel_code(const Pixel& p) {
    return pair_of(code3(level_of(p.r), level_of(p.g), level_of(p.b)),
                   code3(level_of(p.r2), level_of(p.g2), level_of(p.b2)));
}

// The seven level neighbours of a pair, levels clamped to 0..15.
std::set<int> neighbours(int w) {
    static const int offsets[7][2] = {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}, {0, 1}, {1, 0}, {1, 1}};
    std::set<int> out;
    for (const auto& o : offsets) {
        auto move = [&](int level, int by) { return std::clamp(level + by, 0, 15); };
        int f = w & 4095, s = w >> 12;
        int first = code3(move(f >> 8, o[0]), move((f >> 4) & 15, o[0]), move(f & 15, o[0]));
        int second = code3(move(s >> 8, o[1]), move((s >> 4) & 15, o[1]), move(s & 15, o[1]));
        out.insert(pair_of(first, second));
    }
    return out;
}

// Nearest and second level of a channel value with step 17.
void levels(int u, int& p, int& q) {
    p = static_cast<int>(std::lround(u / 17.0));
    q = std::clamp(p + static_cast<int>(std::lround((u - 17.0 * p) * 2 / 17.0)), 0, 15);
    p = std::clamp(p, 0, 15);
}

constexpr int kMostFrequentLevels[3] = {3, 9, 12};
const int kMostFrequent = code3(3, 9, 12);

// A block of lines with `slots` optimised slots splitting `width` columns evenly.
class CandidatePairsTest : public testsupport::EncoderTest {
protected:
    void SetUp() override {
        stats.vecteurglobalbest[3] = kMostFrequentLevels[0];
        stats.vecteurglobalbest[6] = kMostFrequentLevels[1];
        stats.vecteurglobalbest[9] = kMostFrequentLevels[2];
    }

    void layout(int width, int slots) {
        tim.largeur = width;
        tim.limit = slots;
        const int span = width / slots;
        for (int s = 2; s <= slots + 1; ++s) {
            tim.paletteactive[width + 1][s] = 1 + (s - 2) * span;
            tim.paletteactive[width + 2][s] = s == slots + 1 ? width - (s - 2) * span : span;
        }
        tim.paletteactive[width + 1][slots + 2] = 1;
        tim.paletteactive[width + 2][slots + 2] = width;
    }

    // Lines `first` .. `last`, as load_pictures leaves them; the channel arrays
    // hold the first colour (columns 0-based).
    void paint(int first, int last, const std::function<Pixel(int x, int y)>& pixel) {
        for (int y = first; y <= last; ++y) {
            for (int x = 1; x <= tim.largeur; ++x) {
                Pixel p = pixel(x, y);
                const int v[6] = {p.r, p.g, p.b, p.r2, p.g2, p.b2};
                for (int c = 0; c < 6; ++c) tgt.vecteurinit[x][y][1 + c] = v[c];
                tgt.paletteOriginaleR[x - 1][y] = static_cast<uint8_t>(p.r);
                tgt.paletteOriginaleV[x - 1][y] = static_cast<uint8_t>(p.g);
                tgt.paletteOriginaleB[x - 1][y] = static_cast<uint8_t>(p.b);
            }
        }
    }

    // Builds the block around line `reference`; returns the standard output.
    std::string build(int reference, int minus = 0, int maxus = 0) {
        blk.hhh_minus = minus;
        blk.hhh_maxus = maxus;
        o.hhhh = reference;
        testing::internal::CaptureStdout();
        build_candidate_pairs(in, o);
        return testing::internal::GetCapturedStdout();
    }

    int count(int s) { return o.unik_colors_segment_nb[s]; }
    int code(int s, int k) { return o.unik_colors_global_id[s][k]; }
    int global(int s, int k) { return o.unik_colors_id_segmenttotal[s][k]; }
    int global_segment() { return tim.limit + 2; }
    int first_column(int s) { return tim.paletteactive[tim.largeur + 1][s]; }
    int columns(int s) { return tim.paletteactive[tim.largeur + 2][s]; }

    std::set<int> entries(int s) {
        std::set<int> out;
        for (int k = 1; k <= count(s); ++k) out.insert(code(s, k));
        return out;
    }

    // Every entry of segment s points at the first global entry with its code,
    // and the three views of the list agree.
    void expect_global_indices(int s) {
        const int g = tim.global_segment();
        EXPECT_EQ(o.tab_colors_unique[s][0].code, count(s)) << "segment " << s;
        for (int k = 1; k <= count(s); ++k) {
            const int w = code(s, k);
            int first = 0;
            for (int n = 1; n <= count(g) && first == 0; ++n)
                if (code(g, n) == w) first = n;
            ASSERT_GE(first, 1) << "segment " << s << " entry " << k << " is not in the global list";
            ASSERT_EQ(global(s, k), first) << "segment " << s << " entry " << k;
            ASSERT_EQ(o.tab_colors_unique[s][k].code, w);
            ASSERT_EQ(o.tab_colors_unique[s][k].index, first);
        }
    }
    // Entries past the first `pixels` were added as new codes: each once, none
    // repeating a pixel entry.
    void expect_grown_entries_new(int s, int pixels) {
        std::set<int> seen;
        for (int k = 1; k <= pixels; ++k) seen.insert(code(s, k));
        for (int k = pixels + 1; k <= count(s); ++k)
            EXPECT_TRUE(seen.insert(code(s, k)).second) << "segment " << s << " entry " << k << " is not new";
    }
};

// ---------------------------------------------------------------- pixel entries

TEST_F(CandidatePairsTest, EveryPixelGetsAnEntryAndTheFirstSameCodeAsGlobalIndex) {
    layout(6, 2);
    cfg.dither = 1;  // no neighbours, no second levels
    paint(1, 1, [&](int x, int) { return x % 2 ? grey(136) : Pixel{255, 0, 17, 0, 0, 0}; });
    const std::string out = build(1);
    EXPECT_NE(out.find("bE y=1 paletteFinale[8]="), std::string::npos);

    const int g = tim.global_segment();
    ASSERT_EQ(count(g), 6 + 2);
    for (int x = 1; x <= 6; ++x) {
        EXPECT_EQ(code(g, x), x % 2 ? pixel_code(grey(136)) : pair_of(code3(15, 0, 1), 0));
        EXPECT_EQ(global(g, x), x % 2 ? 1 : 2) << "repeated codes point at their first entry";
    }
    EXPECT_EQ(code(g, 7), 0);
    EXPECT_EQ(code(g, 8), kMostFrequent);
    for (int s = 2; s <= 3; ++s) {
        ASSERT_EQ(count(s), 3);
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(code(s, k), code(g, first_column(s) + k - 1));
        expect_global_indices(s);
    }
}

TEST_F(CandidatePairsTest, BlocksOfSeveralLinesTakeEveryLine) {
    layout(4, 1);
    cfg.dither = 4;
    paint(1, 3, [&](int x, int y) { return grey(17 * (x + 4 * y)); });
    build(2, -1, 1);
    const int g = tim.global_segment();
    ASSERT_EQ(count(g), 3 * (4 + 2));
    ASSERT_EQ(count(2), 3 * 4);
    for (int line = 0; line < 3; ++line)
        for (int x = 1; x <= 4; ++x) {
            EXPECT_EQ(code(g, line * 6 + x), pixel_code(grey(17 * (x + 4 * (line + 1)))));
            EXPECT_EQ(code(2, line * 4 + x), pixel_code(grey(17 * (x + 4 * (line + 1)))));
        }
}

// ---------------------------------------------------------------- steps 6 and 7

TEST_F(CandidatePairsTest, NeighboursAndSecondLevelsOnlyForDitherModesThatMixLevels) {
    struct Case {
        int dither, bis;
        bool grows;
    } cases[] = {{0, 0, true}, {2, 0, true}, {3, 0, true}, {5, 0, true},
                 {1, 0, false}, {4, 0, false}, {0, 1, false}, {3, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dither " + std::to_string(c.dither) + " bis_method " + std::to_string(c.bis));
        layout(4, 1);
        cfg.dither = c.dither;
        tgt.bis_method = c.bis;
        paint(1, 1, [&](int, int) { return grey(141); });
        build(1);
        EXPECT_EQ(count(tim.global_segment()) > 4 + 2, c.grows);
        EXPECT_EQ(count(2) > 4, c.grows);
    }
}

// A uniform grey: (0, 0) reproduces the entry, the other six offsets are new; the
// nearest and second levels of 136 coincide with the entry's own pair.
TEST_F(CandidatePairsTest, NeighboursAddSixPairsAroundALevel) {
    layout(4, 1);
    paint(1, 1, [&](int, int) { return grey(136); });
    build(1);
    const int c = pixel_code(grey(136));
    ASSERT_EQ(count(2), 4 + 6);
    std::set<int> added;
    for (int k = 5; k <= count(2); ++k) added.insert(code(2, k));
    std::set<int> expected = neighbours(c);
    expected.erase(c);
    EXPECT_EQ(added, expected);
    // Global: 4 pixels, black, the most frequent colour, then six around the grey,
    // three around black (clamped at 0) and four around (3, 9, 12 | black).
    EXPECT_EQ(count(tim.global_segment()), 4 + 2 + 6 + 3 + 4);
    expect_global_indices(2);
}

// The pixel's pair is (8 | black) so that step 7's pairs are new.
TEST_F(CandidatePairsTest, SecondLevelsAddBothOrdersOnceEach) {
    struct Case {
        int value, added;
    } cases[] = {
        {136, 1},  // nearest = second: A = B, one entry
        {141, 2},  // 8 and 9: (8 | 9) and (9 | 8)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        layout(4, 1);
        paint(1, 1, [&](int, int) { return Pixel{c.value, c.value, c.value, 0, 0, 0}; });
        build(1);
        const int pixel = pixel_code({c.value, c.value, c.value, 0, 0, 0});
        std::set<int> around = neighbours(pixel);
        const int grown = count(2) - 4 - (static_cast<int>(around.size()) - 1);
        EXPECT_EQ(grown, c.added);
        int p, q;
        levels(c.value, p, q);
        const std::set<int> mine = entries(2);
        EXPECT_TRUE(mine.count(pair_of(code3(p, p, p), code3(q, q, q))));
        EXPECT_TRUE(mine.count(pair_of(code3(q, q, q), code3(p, p, p))));
    }
}

TEST_F(CandidatePairsTest, LevelsStayInRangeAtTheEnds) {
    layout(4, 1);
    paint(1, 1, [&](int x, int) { return x <= 2 ? grey(255) : grey(0); });
    build(1);
    for (int s : {2, tim.global_segment()})
        for (int k = 1; k <= count(s); ++k) {
            const int w = code(s, k);
            ASSERT_GE(w, 0);
            ASSERT_LT(w, 4096 * 4096);
        }
    const std::set<int> mine = entries(2);
    EXPECT_TRUE(mine.count(pair_of(4095, 4095)));
    EXPECT_TRUE(mine.count(pair_of(code3(14, 14, 14), 4095)));
}

// ---------------------------------------------------------------- consecutive blocks

// The lists of every block are exactly what the block's own pixels give, however
// many codes earlier blocks left in the buckets.
TEST_F(CandidatePairsTest, ConsecutiveBlocksNeverSeeEarlierBlocksRows) {
    layout(18, 3);
    uint32_t state = 99;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % range);
    };
    std::vector<Pixel> picture(19 * 12);
    // Few levels, so that the blocks share most codes and the buckets fill with
    // codes that later blocks look for; the offsets 0..12 reach the second levels.
    auto value = [&] { return 17 * (7 + next(3)) + next(13) - 6; };
    for (Pixel& p : picture) p = {value(), value(), value(), value(), value(), value()};
    auto at = [&](int x, int y) { return picture[y * 19 + x]; };
    paint(1, 10, at);

    for (int reference : {2, 5, 8}) {
        SCOPED_TRACE("block around line " + std::to_string(reference));
        build(reference, -1, 1);
        const int g = tim.global_segment();
        std::set<int> all_pixels = {0, kMostFrequent};
        for (int y = reference - 1; y <= reference + 1; ++y)
            for (int x = 1; x <= tim.largeur; ++x) all_pixels.insert(pixel_code(at(x, y)));
        std::set<int> global_expected = all_pixels;
        auto second_level_pairs = [&](int s, std::set<int>& into) {
            for (int y = reference - 1; y <= reference + 1; ++y)
                for (int x = first_column(s); x < first_column(s) + columns(s); ++x) {
                    const Pixel p = at(x, y);
                    int rp, rq, gp, gq, bp, bq;
                    levels(p.r, rp, rq);
                    levels(p.g, gp, gq);
                    levels(p.b, bp, bq);
                    into.insert(pair_of(code3(rp, gp, bp), code3(rq, gq, bq)));
                    into.insert(pair_of(code3(rq, gq, bq), code3(rp, gp, bp)));
                }
        };
        for (int w : all_pixels)
            for (int n : neighbours(w)) global_expected.insert(n);
        second_level_pairs(g, global_expected);
        ASSERT_LT(count(g), 2000);
        EXPECT_EQ(entries(g), global_expected);
        expect_grown_entries_new(g, 3 * (18 + 2));

        for (int s = 2; s <= tim.limit + 1; ++s) {
            SCOPED_TRACE("slot " + std::to_string(s));
            const int pixels = 3 * columns(s);
            std::set<int> expected;
            int k = 0;
            for (int y = reference - 1; y <= reference + 1; ++y)
                for (int x = first_column(s); x < first_column(s) + columns(s); ++x) {
                    ++k;
                    ASSERT_EQ(code(s, k), pixel_code(at(x, y))) << "pixel entry " << k;
                    expected.insert(pixel_code(at(x, y)));
                }
            for (int w : std::set<int>(expected))
                for (int n : neighbours(w)) expected.insert(n);
            second_level_pairs(s, expected);
            EXPECT_EQ(entries(s), expected);
            expect_grown_entries_new(s, pixels);
            expect_global_indices(s);
        }
        for (int s = 0; s <= 1; ++s) {
            ASSERT_EQ(count(s), 1) << "segment " << s;
            EXPECT_EQ(code(s, 1), s == 0 ? 0 : kMostFrequent);
            expect_global_indices(s);
            EXPECT_EQ(o.vecteurfinal[s][12], global(s, 1));
        }
    }
}

// ---------------------------------------------------------------- the 2000 cap

// Five lines of one grey: the global list starts at 5 x (width + 2) entries.
TEST_F(CandidatePairsTest, ListsStopAt2000AndMissingPairsAreDroppedAndReportedOnce) {
    struct Case {
        int width, global_count, reports;
    } cases[] = {
        // 1995 pixel entries and five of the grey's six neighbours; the sixth is
        // missing for both slots.
        {397, 2000, 2},
        // 2010 pixel entries: nothing is added to the global list, so every slot's
        // six neighbours are missing; each is reported once per slot.
        {400, 2010, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        layout(c.width, 2);
        paint(1, 5, [&](int, int) { return grey(136); });
        for (int block = 0; block < 2; ++block) {
            const std::string out = build(3, -2, 2);
            EXPECT_EQ(count(tim.global_segment()), c.global_count);
            int reports = 0;
            for (size_t at = out.find("f color not found on limit+2 dist_color="); at != std::string::npos;
                 at = out.find("f color not found on limit+2 dist_color=", at + 1))
                ++reports;
            EXPECT_EQ(reports, c.reports) << "block " << block;
            for (int s = 2; s <= 3; ++s) {
                EXPECT_EQ(count(s), 5 * columns(s) + 6 - c.reports / 2) << "missing pairs are taken back";
                expect_global_indices(s);
            }
        }
    }
}

// ---------------------------------------------------------------- whole runs

// Runs of the encoder on the top lines of the sample photos (320 x 40, mode 0).
class PairRunTest : public testsupport::EncoderTest {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kLines = 40;
    static constexpr int kLineBytes = kWidth / 2;
    static constexpr int kWords = 54;  // palette words per row in mode 0
    static constexpr int kHeader = 54;

    void SetUp() override {
        dir_ = testsupport::make_temp_dir();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The top kLines lines of a sample as a 24-bit BMP in the run's folder.
    void crop(const std::string& sample, const std::string& name) {
        const std::vector<uint8_t> in = testsupport::read_file(testsupport::sample(sample));
        ASSERT_GT(in.size(), 54u);
        const uint32_t offset = in[10] | in[11] << 8 | in[12] << 16 | static_cast<uint32_t>(in[13]) << 24;
        const int32_t lines = in[22] | in[23] << 8 | in[24] << 16 | in[25] << 24;
        ASSERT_GE(lines, kLines);
        testsupport::write_bmp24(dir_ + "/" + name, kWidth, kLines, [&](int x, int y) {
            const size_t at = offset + (static_cast<size_t>(lines - 1 - y) * kWidth + x) * 3;
            return testsupport::Rgb{in[at + 2], in[at + 1], in[at]};
        });
    }

    std::vector<uint8_t> file(const std::string& name) const { return testsupport::read_file(dir_ + "/" + name); }

    void run(const std::string& args) {
        testsupport::RunResult r = testsupport::run_tavrim(dir_, args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }

    // Peak signal-to-noise ratio of a preview against a picture (same layout).
    double psnr(const std::string& picture, const std::string& preview) const {
        const std::vector<uint8_t> a = file(picture), b = file(preview);
        EXPECT_EQ(a.size(), b.size());
        double sum = 0;
        for (size_t i = kHeader; i < a.size() && i < b.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
        const double mse = sum / static_cast<double>(a.size() - kHeader);
        return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    }

    std::string dir_;
};

// Register of 0-based column x on 0-based line y of a bitmap.
int register_at(const std::vector<uint8_t>& bitmap, int x, int y) {
    const size_t group = static_cast<size_t>(y) * 160 + (x / 16) * 8;
    int r = 0;
    for (int p = 0; p < 4; ++p) {
        const int word = bitmap[group + 2 * p] << 8 | bitmap[group + 2 * p + 1];
        r |= ((word >> (15 - x % 16)) & 1) << p;
    }
    return r;
}

// Colour on the 0..255 scale of a palette word (step 17).
testsupport::Rgb word_colour(const std::vector<uint8_t>& f, size_t word) {
    const int w = f[2 * word] << 8 | f[2 * word + 1];
    auto level = [&](int nibble) { return ((nibble & 7) << 1 | nibble >> 3) * 17; };
    return {level(w >> 8 & 15), level(w >> 4 & 15), level(w & 15)};
}

// The files decode, as the display routine reads them, to exactly the four previews.
TEST_F(PairRunTest, FilesDecodeToTheirFourPreviews) {
    struct Case {
        int block_lines;
        bool companion;
    } cases[] = {{1, false}, {3, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.block_lines) + " line(s) per block" + (c.companion ? ", companion" : ""));
        crop("coffee.bmp", "p.bmp");
        if (c.companion) crop("chelsea.bmp", "p_bis.bmp");
        run("-1 --pixpal=3 --preview=1 --blockoflines=" + std::to_string(c.block_lines) + " p.bmp");

        cfg.mode = &modes[0];
        cfg.shiftpixels = 0;
        build_timing_tables(cfg, tim);
        const int blocks = c.block_lines == 1 ? kLines : (kLines + 1) / 3 + 1;  // reference lines 2, 5, .. 41
        const std::vector<uint8_t> tvr = file("p.TVR"), ftvr = file("Fp.TVR"), f2 = file("pF2.tVR");
        const size_t bitmap = kLines * kLineBytes;
        const size_t first_words = bitmap / 2, second_words = first_words + blocks * kWords;
        ASSERT_EQ(tvr.size(), bitmap + (blocks + kLines) * kWords * 2);
        ASSERT_EQ(ftvr.size(), tvr.size());
        ASSERT_EQ(f2.size(), bitmap);
        ASSERT_TRUE(std::equal(tvr.begin() + bitmap, tvr.end(), ftvr.begin() + bitmap)) << "same palettes";

        const std::vector<uint8_t> previews[4] = {file("p_preview.bmp"), file("p_preview2.bmp"),
                                                  file("Fp_preview.bmp"), file("p_previewF2.bmp")};
        // Bitmap, palette row and palette set behind each preview.
        const struct {
            const std::vector<uint8_t>* bitmap;
            bool second;
        } sources[4] = {{&tvr, false}, {&tvr, true}, {&ftvr, false}, {&f2, true}};
        int mismatches[4] = {0, 0, 0, 0};
        for (int y = 0; y < kLines; ++y) {
            const int block = c.block_lines == 1 ? y : y / 3;
            for (int x = 0; x < kWidth; ++x) {
                for (int v = 0; v < 4; ++v) {
                    const int r = register_at(*sources[v].bitmap, x, y);
                    testsupport::Rgb shown{0, 0, 0};  // a register without a slot here shows black
                    for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) {
                        if (tim.paletteFinale[s] != r || tim.paletteactive[x + 1][s] != 1) continue;
                        const size_t row = sources[v].second ? second_words + y * kWords : first_words + block * kWords;
                        shown = word_colour(tvr, row + s - 2);
                    }
                    const size_t at = kHeader + (static_cast<size_t>(kLines - 1 - y) * kWidth + x) * 3;
                    const std::vector<uint8_t>& p = previews[v];
                    if (p[at] != shown.b || p[at + 1] != shown.g || p[at + 2] != shown.r) ++mismatches[v];
                }
            }
        }
        for (int v = 0; v < 4; ++v) EXPECT_EQ(mismatches[v], 0) << "preview " << v;
    }
}

// The two frames of a pair run are as close to their pictures as a one-palette run.
TEST_F(PairRunTest, PreviewsAreAsCloseAsAOnePaletteRuns) {
    crop("coffee.bmp", "one.bmp");
    run("-1 --preview=1 one.bmp");
    const double one = psnr("one.bmp", "one_preview.bmp");
    EXPECT_GT(one, 25.0);

    crop("coffee.bmp", "pair.bmp");
    run("-1 --pixpal=3 --preview=1 pair.bmp");
    EXPECT_GT(psnr("pair.bmp", "pair_preview.bmp"), one - 3.0);
    EXPECT_GT(psnr("pair.bmp", "pair_preview2.bmp"), one - 3.0);

    // With a companion the second frame follows it.
    crop("coffee.bmp", "bis.bmp");
    crop("chelsea.bmp", "bis_bis.bmp");
    crop("chelsea.bmp", "other.bmp");
    run("-1 --preview=1 other.bmp");
    run("-1 --pixpal=3 --preview=1 bis.bmp");
    EXPECT_GT(psnr("bis.bmp", "bis_preview.bmp"), one - 3.0);
    EXPECT_GT(psnr("bis_bis.bmp", "bis_preview2.bmp"), psnr("other.bmp", "other_preview.bmp") - 3.0);
}

}  // namespace
