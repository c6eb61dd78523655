// --fit: pictures of every format the option reads, made here with the image
// library, fitted in the test process (colours, orientation, geometry, linear
// light, the kernel, broken files) and by whole runs of tavrim (the same bytes for
// a picture of the mode's size, the companion, one-line refusals, a build without
// the library).
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "frontend/frontend.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testfiles::Bytes;
using testsupport::Rgb;

constexpr int kWidth = 320, kLines = 200;

// A colour and its opacity; the pictures below have 1 to 4 bands of it.
struct Pixel {
    int r, g, b, a = 255;
};
using Painter = std::function<Pixel(int x, int y)>;

// The bands of a picture as the library holds them: grey, grey and alpha, colour,
// colour and alpha; 8 or 16 bits.
struct Layout {
    int bands;
    bool sixteen_bits = false;
};

// A picture of the library, dropped when it goes.
struct Picture {
    VipsImage* p = nullptr;
    explicit Picture(VipsImage* image) : p(image) {}
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() {
        if (p) g_object_unref(p);
    }
};

VipsImage* paint(int width, int lines, Layout layout, const Painter& painter) {
    const int scale = layout.sixteen_bits ? 257 : 1;
    std::vector<unsigned short> wide(static_cast<size_t>(width) * lines * layout.bands);
    for (int y = 0; y < lines; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel c = painter(x, y);
            const int grey_or_colour[4] = {c.r, c.g, c.b, c.a};
            const int grey_alpha[2] = {c.r, c.a};
            for (int band = 0; band < layout.bands; ++band)
                wide[(static_cast<size_t>(y) * width + x) * layout.bands + band] = static_cast<unsigned short>(
                    scale * (layout.bands == 2 ? grey_alpha[band] : grey_or_colour[band]));
        }
    VipsImage* image = nullptr;
    if (layout.sixteen_bits) {
        image = vips_image_new_from_memory_copy(wide.data(), wide.size() * 2, width, lines, layout.bands,
                                                VIPS_FORMAT_USHORT);
    } else {
        const std::vector<unsigned char> narrow(wide.begin(), wide.end());
        image = vips_image_new_from_memory_copy(narrow.data(), narrow.size(), width, lines, layout.bands,
                                                VIPS_FORMAT_UCHAR);
    }
    const bool grey = layout.bands <= 2;
    image->Type = layout.sixteen_bits ? (grey ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_RGB16)
                                      : (grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    return image;
}

// The picture saved in the format of `suffix` (".png", ".jpg[Q=95]", ...).
Bytes save(VipsImage* image, const char* suffix) {
    void* data = nullptr;
    size_t size = 0;
    if (vips_image_write_to_buffer(image, suffix, &data, &size, nullptr) != 0) {
        ADD_FAILURE() << "cannot save " << suffix << ": " << vips_error_buffer();
        vips_error_clear();
        return {};
    }
    Bytes bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    g_free(data);
    return bytes;
}

Bytes picture_file(int width, int lines, Layout layout, const char* suffix, const Painter& painter) {
    Picture picture(paint(width, lines, layout, painter));
    return save(picture.p, suffix);
}

// Stored quadrants: red top left, green top right, blue bottom left, light grey
// bottom right.
const Pixel kRed{220, 30, 30}, kGreen{30, 200, 30}, kBlue{30, 30, 220}, kLight{230, 230, 230};
Pixel quadrants(int x, int y, int width, int lines) {
    const bool right = x >= width / 2, bottom = y >= lines / 2;
    return bottom ? (right ? kLight : kBlue) : (right ? kGreen : kRed);
}
Painter quadrants_of(int width, int lines) {
    return [=](int x, int y) { return quadrants(x, y, width, lines); };
}

// The fitted rows, read by picture line from the top.
struct Fitted {
    std::string why;
    int width = kWidth, lines = kLines;
    std::vector<unsigned char> rows;
    Rgb at(int x, int y) const {
        const unsigned char* p = &rows[(static_cast<size_t>(lines - 1 - y) * width + x) * 3];
        return {p[2], p[1], p[0]};
    }
};

Fitted fit(const Bytes& file, Fit how, int width = kWidth, int lines = kLines) {
    Fitted f;
    f.width = width;
    f.lines = lines;
    f.rows.assign(static_cast<size_t>(width) * lines * 3, 0);
    f.why = fit_picture(file, how, width, lines, f.rows.data());
    return f;
}

::testing::AssertionResult near(Rgb got, Pixel want, int tolerance) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ") is not within "
                                         << tolerance << " of (" << want.r << ", " << want.g << ", " << want.b
                                         << ")";
}

// The centres of the four quadrants of a fitted picture.
void expect_quadrants(const Fitted& f, const std::array<Pixel, 4>& want, int tolerance) {
    const int left = f.width / 4, right = 3 * f.width / 4, top = f.lines / 4, bottom = 3 * f.lines / 4;
    EXPECT_TRUE(near(f.at(left, top), want[0], tolerance)) << "top left";
    EXPECT_TRUE(near(f.at(right, top), want[1], tolerance)) << "top right";
    EXPECT_TRUE(near(f.at(left, bottom), want[2], tolerance)) << "bottom left";
    EXPECT_TRUE(near(f.at(right, bottom), want[3], tolerance)) << "bottom right";
}

// A BMP file whose header gives `size` as the file's length.
Bytes with_file_size_field(Bytes file, unsigned size) {
    for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<unsigned char>(size >> (8 * i));
    return file;
}

// A BMP file with two bytes after its pixels that its file-size field leaves out.
Bytes padded(Bytes file) {
    file.resize(file.size() + 2, 0);
    return file;
}

class FitPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("fit_picture_test"), 0); }
};

// Each format, the quadrants stretched to the mode's picture: the rows come out
// bottom line first with blue, green, red bytes, whatever the library's order.
TEST_F(FitPicture, EveryFormatGivesTheQuadrantsInPlace) {
    const std::vector<Rgb> palette = {{kRed.r, kRed.g, kRed.b}, {kGreen.r, kGreen.g, kGreen.b},
                                      {kBlue.r, kBlue.g, kBlue.b}, {kLight.r, kLight.g, kLight.b}};
    const auto index = [](int x, int y) { return (y >= 20 ? 2u : 0u) + (x >= 32 ? 1u : 0u); };
    struct Case {
        const char* what;
        Bytes file;
        int tolerance;
    } cases[] = {
        {"PNG", picture_file(64, 40, {3}, ".png", quadrants_of(64, 40)), 0},
        {"16-bit PNG", picture_file(64, 40, {3, true}, ".png", quadrants_of(64, 40)), 1},
        {"JPEG", picture_file(64, 40, {3}, ".jpg[Q=95]", quadrants_of(64, 40)), 12},
        {"GIF", picture_file(64, 40, {3}, ".gif", quadrants_of(64, 40)), 0},
        {"TIFF", picture_file(64, 40, {3}, ".tif", quadrants_of(64, 40)), 0},
        {"TIFF, deflated", picture_file(64, 40, {3}, ".tif[compression=deflate]", quadrants_of(64, 40)), 0},
        {"WebP", picture_file(64, 40, {3}, ".webp[lossless]", quadrants_of(64, 40)), 0},
        {"HEIF", picture_file(64, 40, {3}, ".heic[Q=95]", quadrants_of(64, 40)), 16},
        {"PPM", picture_file(64, 40, {3}, ".ppm", quadrants_of(64, 40)), 0},
        {"24-bit BMP of another size", testfiles::bmp24(64, 40, [](int x, int y) {
             const Pixel c = quadrants(x, y, 64, 40);
             return Rgb{c.r, c.g, c.b};
         }), 0},
        {"top-down 24-bit BMP", testfiles::bmp24(64, -40, [](int x, int y) {
             const Pixel c = quadrants(x, y, 64, 40);
             return Rgb{c.r, c.g, c.b};
         }), 0},
        {"32-bit BMP", picture_file(64, 40, {4}, ".bmp", quadrants_of(64, 40)), 0},
        {"8-bit BMP", testfiles::bmp8(64, 40, palette, index), 0},
        {"4-bit BMP", testfiles::bmp4(64, 40, {palette[0], palette[1], palette[2], palette[3]}, index), 0},
        // Writers that get the header's file-size field wrong.
        {"8-bit BMP with a file size of 0", with_file_size_field(testfiles::bmp8(64, 40, palette, index), 0), 0},
        {"8-bit BMP with padding after its pixels", padded(testfiles::bmp8(64, 40, palette, index)), 0},
        {"32-bit BMP with padding after its pixels", padded(picture_file(64, 40, {4}, ".bmp", quadrants_of(64, 40))),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fitted f = fit(c.file, Fit::stretch);
        ASSERT_EQ(f.why, "");
        expect_quadrants(f, {kRed, kGreen, kBlue, kLight}, c.tolerance);
    }
}

// The eight EXIF orientations of a JPEG: the picture is shown the way the camera
// meant, so the stored quadrants move (quadrants as stored: R G / B L).
TEST_F(FitPicture, JpegTurnedByItsExifOrientation) {
    const struct {
        int orientation;
        std::array<Pixel, 4> shown;
    } cases[] = {
        {1, {kRed, kGreen, kBlue, kLight}}, {2, {kGreen, kRed, kLight, kBlue}},
        {3, {kLight, kBlue, kGreen, kRed}}, {4, {kBlue, kLight, kRed, kGreen}},
        {5, {kRed, kBlue, kGreen, kLight}}, {6, {kBlue, kRed, kLight, kGreen}},
        {7, {kLight, kGreen, kBlue, kRed}}, {8, {kGreen, kLight, kRed, kBlue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation);
        Picture picture(paint(64, 40, {3}, quadrants_of(64, 40)));
        VipsImage* tagged = nullptr;
        ASSERT_EQ(vips_copy(picture.p, &tagged, nullptr), 0);
        Picture keep(tagged);
        vips_image_set_int(tagged, VIPS_META_ORIENTATION, c.orientation);
        const Fitted f = fit(save(tagged, ".jpg[Q=95]"), Fit::stretch);
        ASSERT_EQ(f.why, "");
        expect_quadrants(f, c.shown, 12);
    }
}

// Alpha over black in linear light: half opacity shows white at half its
// intensity, 188 in sRGB (not 128), whatever the bands and the depth.
TEST_F(FitPicture, AlphaOverBlackInLinearLight) {
    const struct {
        const char* what;
        Layout layout;
        int alpha, shown;
    } cases[] = {
        {"RGBA, opaque", {4}, 255, 255},
        {"RGBA, clear", {4}, 0, 0},
        {"RGBA, half", {4}, 128, 188},
        {"16-bit RGBA, half", {4, true}, 128, 188},
        {"grey and alpha, half", {2}, 128, 188},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fitted f = fit(picture_file(40, 25, c.layout, ".png", [&](int, int) { return Pixel{255, 255, 255, c.alpha}; }),
                             Fit::stretch);
        ASSERT_EQ(f.why, "");
        EXPECT_TRUE(near(f.at(160, 100), {c.shown, c.shown, c.shown}, 1));
        EXPECT_TRUE(near(f.at(0, 0), {c.shown, c.shown, c.shown}, 1));
    }
}

// Grey pictures become RGB with three equal channels.
TEST_F(FitPicture, GreyBecomesRgb) {
    const auto grey = [](int x, int) { return Pixel{x < 20 ? 60 : 180, 0, 0}; };
    for (const auto& [what, file] : {std::pair{"8-bit PNG", picture_file(40, 25, {1}, ".png", grey)},
                                     std::pair{"16-bit PNG", picture_file(40, 25, {1, true}, ".png", grey)},
                                     std::pair{"PGM", picture_file(40, 25, {1}, ".pgm", grey)},
                                     std::pair{"grey JPEG", picture_file(40, 25, {1}, ".jpg[Q=95]", grey)}}) {
        SCOPED_TRACE(what);
        const Fitted f = fit(file, Fit::stretch);
        ASSERT_EQ(f.why, "");
        EXPECT_TRUE(near(f.at(40, 100), {60, 60, 60}, 2));
        EXPECT_TRUE(near(f.at(280, 100), {180, 180, 180}, 2));
    }
}

// A picture stored in another colour space with its profile comes out in sRGB: the
// stored values are far from the colour, the fitted ones near it.
TEST_F(FitPicture, EmbeddedProfileConvertedToSrgb) {
    const Pixel colour{200, 100, 50};
    Picture srgb(paint(40, 25, {3}, [&](int, int) { return colour; }));
    VipsImage* p3 = nullptr;
    ASSERT_EQ(vips_icc_transform(srgb.p, &p3, "p3", "input_profile", "srgb", "depth", 8, nullptr), 0)
        << vips_error_buffer();
    Picture keep(p3);
    double stored[3];
    for (int band = 0; band < 3; ++band) {
        VipsImage* channel = nullptr;
        ASSERT_EQ(vips_extract_band(p3, &channel, band, nullptr), 0);
        ASSERT_EQ(vips_avg(channel, &stored[band], nullptr), 0);
        g_object_unref(channel);
    }
    EXPECT_GT(std::abs(stored[0] - colour.r) + std::abs(stored[1] - colour.g) + std::abs(stored[2] - colour.b), 20);
    for (const char* suffix : {".png", ".jpg[Q=100]", ".tif"}) {
        SCOPED_TRACE(suffix);
        const Fitted f = fit(save(p3, suffix), Fit::stretch);
        ASSERT_EQ(f.why, "");
        EXPECT_TRUE(near(f.at(160, 100), colour, 3));
    }
}

// A 400x100 picture of three columns, red, green and blue (100, 200 and 100 pixels
// wide), in the 320x200 picture.
TEST_F(FitPicture, CropPadAndStretchPlaceThePicture) {
    const Bytes bands = picture_file(400, 100, {3}, ".png", [](int x, int) {
        return x < 100 ? kRed : x < 300 ? kGreen : kBlue;
    });
    const Pixel black{0, 0, 0};
    // Crop covers the target and keeps the centre: 160 of the 400 columns, all green.
    const Fitted crop = fit(bands, Fit::crop);
    ASSERT_EQ(crop.why, "");
    for (int x : {0, 160, 319})
        for (int y : {0, 100, 199}) EXPECT_TRUE(near(crop.at(x, y), kGreen, 0)) << x << ", " << y;
    // Pad fits inside: 320x80 on lines 60 to 139, black above and below.
    const Fitted pad = fit(bands, Fit::pad);
    ASSERT_EQ(pad.why, "");
    for (int y : {0, 59, 140, 199}) EXPECT_TRUE(near(pad.at(160, y), black, 0)) << y;
    for (int y : {60, 100, 139}) {
        EXPECT_TRUE(near(pad.at(40, y), kRed, 0)) << y;
        EXPECT_TRUE(near(pad.at(160, y), kGreen, 0)) << y;
        EXPECT_TRUE(near(pad.at(280, y), kBlue, 0)) << y;
    }
    // Stretch takes the whole picture to the whole target.
    const Fitted stretch = fit(bands, Fit::stretch);
    ASSERT_EQ(stretch.why, "");
    for (int y : {0, 199}) {
        EXPECT_TRUE(near(stretch.at(40, y), kRed, 0)) << y;
        EXPECT_TRUE(near(stretch.at(160, y), kGreen, 0)) << y;
        EXPECT_TRUE(near(stretch.at(280, y), kBlue, 0)) << y;
    }
}

// A white square padded into each mode's picture: a centred square of the full
// height, and black exactly up to its edges.
TEST_F(FitPicture, SquareWithPad) {
    const Bytes square = picture_file(100, 100, {3}, ".png", [](int, int) { return Pixel{255, 255, 255}; });
    const struct {
        int width, lines, first, last;  // the square's columns
    } cases[] = {{320, 200, 60, 259}, {416, 229, 93, 321}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.lines);
        const Fitted f = fit(square, Fit::pad, c.width, c.lines);
        ASSERT_EQ(f.why, "");
        for (int y : {0, c.lines / 2, c.lines - 1}) {
            EXPECT_TRUE(near(f.at(c.first - 1, y), {0, 0, 0}, 0));
            EXPECT_TRUE(near(f.at(c.first, y), {255, 255, 255}, 0));
            EXPECT_TRUE(near(f.at(c.last, y), {255, 255, 255}, 0));
            EXPECT_TRUE(near(f.at(c.last + 1, y), {0, 0, 0}, 0));
        }
    }
}

// Columns alternately black and white, halved: in linear light each pixel is half
// the intensity of white, 188 in sRGB; averaging the sRGB values would give 128.
TEST_F(FitPicture, ResamplesInLinearLight) {
    const Fitted f = fit(picture_file(640, 400, {3}, ".png", [](int x, int) {
        const int v = x % 2 ? 255 : 0;
        return Pixel{v, v, v};
    }), Fit::stretch);
    ASSERT_EQ(f.why, "");
    for (int x : {20, 100, 300}) EXPECT_TRUE(near(f.at(x, 100), {188, 188, 188}, 2)) << x;
}

// An edge from grey 64 to grey 192 reduced by three: a Lanczos kernel's negative
// lobes overshoot on both sides of it, beyond both greys, which a box or triangle
// filter never does.
TEST_F(FitPicture, LanczosKernelRingsAtAnEdge) {
    const Fitted f = fit(picture_file(960, 200, {3}, ".png", [](int x, int) {
        const int v = x < 480 ? 64 : 192;
        return Pixel{v, v, v};
    }), Fit::stretch);
    ASSERT_EQ(f.why, "");
    int lowest = 255, highest = 0;
    for (int x = 0; x < kWidth; ++x) {
        lowest = std::min(lowest, f.at(x, 100).g);
        highest = std::max(highest, f.at(x, 100).g);
    }
    EXPECT_LT(lowest, 64);
    EXPECT_GT(highest, 192);
    EXPECT_TRUE(near(f.at(10, 100), {64, 64, 64}, 0));
    EXPECT_TRUE(near(f.at(310, 100), {192, 192, 192}, 0));
}

Bytes cut(Bytes bytes, size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// A broken, truncated or foreign file is refused with one line of reason.
TEST_F(FitPicture, BrokenFilesAreRefusedWithOneLine) {
    const auto noise = [](int x, int y) { return Pixel{(x * 37 + y * 11) % 256, (x * 5 + y * 91) % 256, (x ^ y) % 256}; };
    const Bytes png = picture_file(64, 40, {3}, ".png", noise);
    const Bytes jpeg = picture_file(64, 40, {3}, ".jpg", noise);
    const Bytes bmp8 = testfiles::bmp8(64, 40, {{0, 0, 0}, {255, 255, 255}}, [](int x, int y) { return (x + y) % 2u; });
    Bytes png_damaged = png;
    std::fill(png_damaged.begin() + 60, png_damaged.begin() + 200, 0xA5);
    const struct {
        const char* what;
        Bytes file;
        const char* reason;  // part of the line
    } cases[] = {
        {"empty", {}, "not a picture that --fit reads"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a picture that --fit reads"},
        {"PNG cut in half", cut(png, png.size() / 2), "cannot read the picture"},
        {"PNG with damaged data", png_damaged, "cannot read the picture"},
        {"JPEG cut in half", cut(jpeg, jpeg.size() / 2), "cannot read the picture"},
        {"JPEG without its end", cut(jpeg, jpeg.size() - 10), "cannot read the picture"},
        {"GIF cut", cut(picture_file(64, 40, {3}, ".gif", noise), 100), "cannot read the picture"},
        {"WebP cut", cut(picture_file(64, 40, {3}, ".webp", noise), 100), "cannot read the picture"},
        {"TIFF cut", cut(picture_file(64, 40, {3}, ".tif", noise), 3000), ""},
        {"PPM cut", cut(picture_file(64, 40, {3}, ".ppm", noise), 3000), "cannot read the picture"},
        {"8-bit BMP cut", cut(bmp8, bmp8.size() - 100), "cannot read the picture"},
        {"BMP header alone", cut(bmp8, 20), "cannot read the picture"},
        {"90 megapixels of floating point announced, over 1 GiB",
         {'P', 'F', '\n', '9', '5', '0', '0', ' ', '9', '5', '0', '0', '\n', '-', '1', '\n', 0, 0, 0},
         "larger than --fit takes"},
        {"a drawing", {'<', 's', 'v', 'g', ' ', 'w', 'i', 'd', 't', 'h', '=', '"', '9', '"', '/', '>'},
         "not a picture that --fit reads"},
        // A phone camera's full-resolution photo is within the limits: only its cut data fails.
        {"108 megapixels announced, cut",
         {'P', '6', '\n', '1', '2', '0', '0', '0', ' ', '9', '0', '0', '0', '\n', '2', '5', '5', '\n', 0, 0, 0},
         "cannot read the picture"},
        {"400 megapixels announced",
         {'P', '6', '\n', '2', '0', '0', '0', '0', ' ', '2', '0', '0', '0', '0', '\n', '2', '5', '5', '\n', 0, 0, 0},
         "larger than --fit takes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fitted f = fit(c.file, Fit::crop);
        EXPECT_NE(f.why, "");
        EXPECT_NE(f.why.find(c.reason), std::string::npos) << f.why;
        EXPECT_EQ(f.why.find('\n'), std::string::npos) << f.why;
    }
}

// ---------------------------------------------------------------- whole runs

std::set<std::string> files_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Every file of a folder but `except`, by name, as bytes.
std::vector<std::pair<std::string, Bytes>> outputs(const std::string& dir, const std::set<std::string>& except) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const std::string& name : files_in(dir))
        if (!except.count(name)) files.emplace_back(name, testsupport::read_file(dir + "/" + name));
    return files;
}

// A 24-bit BMP already of the mode's picture size is taken as it is: every file is
// the same as without --fit.
TEST(FitRuns, PictureOfTheModesSizeGivesTheSameBytes) {
    const struct {
        const char* sample;
        const char* options;
    } cases[] = {{"chelsea.bmp", "-0 --preview=1 --pixpal=3"}, {"coffee_overscan.bmp", "-0 --preview=1 --mode=3"}};
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, Bytes>> plain;
        for (const char* how : {"", "--fit=crop ", "--fit=pad ", "--fit=stretch "}) {
            SCOPED_TRACE(testing::Message() << c.sample << " " << how);
            const std::string dir = testsupport::make_temp_dir();
            fs::copy_file(testsupport::sample(c.sample), dir + "/pic.bmp");
            const testsupport::RunResult r = testsupport::run_tavrim(dir, std::string(how) + c.options + " pic.bmp");
            ASSERT_EQ(r.exit_code, 0) << r.err;
            const auto files = outputs(dir, {"pic.bmp"});
            if (plain.empty())
                plain = files;
            else
                EXPECT_TRUE(files == plain);
            fs::remove_all(dir);
        }
    }
}

// A turned JPEG as a phone takes it, with a companion of another format and size:
// both are fitted, the second palette follows the companion, and the files do not
// depend on the library's thread count.
TEST(FitRuns, JpegWithCompanionFitted) {
    const std::string dir = testsupport::make_temp_dir();
    {
        Picture picture(paint(160, 120, {3}, quadrants_of(160, 120)));
        VipsImage* tagged = nullptr;
        ASSERT_EQ(vips_copy(picture.p, &tagged, nullptr), 0);
        Picture keep(tagged);
        vips_image_set_int(tagged, VIPS_META_ORIENTATION, 6);
        testsupport::write_file(dir + "/photo.jpg", save(tagged, ".jpg[Q=90]"));
    }
    testsupport::write_file(dir + "/photo_bis.bmp", testfiles::bmp8(50, 30, {{10, 10, 10}, {250, 250, 250}},
                                                                      [](int x, int) { return x < 25 ? 0u : 1u; }));
    std::vector<std::pair<std::string, Bytes>> first;
    for (const char* environment : {"", "VIPS_CONCURRENCY=8 "}) {
        SCOPED_TRACE(environment);
        const testsupport::RunResult r =
            testsupport::run_tavrim(dir, "-0 --preview=1 --pixpal=3 --fit=crop photo.jpg", environment[0] ? std::string("export ") + environment : "");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("bis_method=1"), std::string::npos) << r.out;
        const auto files = outputs(dir, {"photo.jpg", "photo_bis.bmp"});
        const std::set<std::string> names = files_in(dir);
        for (const char* name : {"photo.TVR", "Fphoto.TVR", "photoF2.tVR", "photo_preview.bmp", "Fphoto_preview.bmp"})
            EXPECT_TRUE(names.count(name)) << name;
        // The preview shows the turned picture: blue (stored bottom left) at the top left.
        const Bytes preview = testsupport::read_file(dir + "/photo_preview.bmp");
        ASSERT_EQ(preview.size(), 54u + kWidth * kLines * 3);
        const unsigned char* top_left = &preview[54 + (kLines - 1) * kWidth * 3 + 20 * 3];
        EXPECT_GT(top_left[0], 150) << "blue";
        EXPECT_LT(top_left[2], 100) << "red";
        if (first.empty())
            first = files;
        else
            EXPECT_TRUE(files == first);
    }
    fs::remove_all(dir);
}

// A picture or companion that cannot be read: one line naming it, exit code 1,
// nothing written.
TEST(FitRuns, BrokenPictureOrCompanionIsOneLine) {
    const Bytes jpeg = picture_file(64, 40, {3}, ".jpg", quadrants_of(64, 40));
    const struct {
        const char* what;
        Bytes picture, companion;  // no companion when empty
        const char* named;
    } cases[] = {
        {"truncated JPEG", cut(jpeg, jpeg.size() / 2), {}, "photo.jpg"},
        {"text", {'n', 'o'}, {}, "photo.jpg"},
        {"broken companion", jpeg, {'B', 'M', 1, 2, 3}, "photo_bis.bmp"},
        {"companion not a picture", jpeg, {'G', 'I', 'F', '8', '9', 'a'}, "photo_bis.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testsupport::make_temp_dir();
        testsupport::write_file(dir + "/photo.jpg", c.picture);
        if (!c.companion.empty()) testsupport::write_file(dir + "/photo_bis.bmp", c.companion);
        const std::set<std::string> before = files_in(dir);
        const testsupport::RunResult r = testsupport::run_tavrim(dir, "-0 --preview=1 --fit=pad photo.jpg");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err.rfind(std::string(TAVRIM_BINARY) + ": " + c.named + ": ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files_in(dir), before);
        fs::remove_all(dir);
    }
}

// A build without the library refuses --fit in one line before reading anything,
// and its refusal of a picture does not point to the option.
TEST(FitRuns, BuildWithoutTheLibrary) {
    const std::string dir = testsupport::make_temp_dir();
    testsupport::write_file(dir + "/photo.png", picture_file(64, 40, {3}, ".png", quadrants_of(64, 40)));
    const std::string program = TAVRIM_WITHOUT_FIT_BINARY;
    const struct {
        const char* args;
        std::string err;
    } cases[] = {
        {"--fit=crop photo.png",
         program + ": --fit=crop: this build reads 24-bit BMP pictures only (it was made without libvips)\n"},
        {"--fit=stretch missing.png",
         program + ": --fit=stretch: this build reads 24-bit BMP pictures only (it was made without libvips)\n"},
        {"photo.png", program + ": photo.png: must be in BMP format\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const int rc = std::system(("cd '" + dir + "' && '" + program + "' " + c.args + " >out.txt 2>err.txt").c_str());
        EXPECT_NE(rc, 0);
        EXPECT_EQ(WEXITSTATUS(rc), 1);
        const Bytes err = testsupport::read_file(dir + "/err.txt");
        EXPECT_EQ(std::string(err.begin(), err.end()), c.err);
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"photo.png", "out.txt", "err.txt"}));
    }
    fs::remove_all(dir);
}

}  // namespace

// The program loads its --fit stage only when a picture is fitted: a copy of it away
// from the module still encodes a BMP and refuses a fit with one line naming the
// module, leaving no file behind.
TEST(FitRuns, ModuleMissingIsOneLine) {
    const std::string dir = testsupport::make_temp_dir();
    const std::string program = dir + "/tavrim";
    fs::copy_file(TAVRIM_BINARY, program);
    testsupport::write_file(dir + "/photo.png", picture_file(64, 40, {3}, ".png", quadrants_of(64, 40)));
    const auto run = [&](const std::string& args) {
        return std::system(("cd '" + dir + "' && ./tavrim " + args + " >out.txt 2>err.txt").c_str());
    };
    const int rc = run("--fit=crop -0 photo.png");
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    const Bytes err = testsupport::read_file(dir + "/err.txt");
    const std::string expected = "./tavrim: photo.png: cannot load the --fit stage: " + dir + "/";
    EXPECT_EQ(std::string(err.begin(), err.end()).substr(0, expected.size()), expected);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"tavrim", "photo.png", "out.txt", "err.txt"}));
    testsupport::write_file(dir + "/photo.bmp", testsupport::read_file(std::string(SAMPLES_DIR) + "/chelsea.bmp"));
    EXPECT_EQ(run("-0 photo.bmp"), 0);
    fs::remove_all(dir);
}
