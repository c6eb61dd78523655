// --fit: a picture of any common format and size becomes the mode's picture, read,
// colour-managed and resampled by libvips. Nothing here decodes or resamples by
// hand, and nothing here touches the encoder's state: bytes in, rows out.
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "../byte_order.h"
#include "frontend.h"

namespace {

// The largest picture taken: it is held decoded in memory, since turning it by its
// EXIF orientation needs all of it at once. The full-resolution photos of the largest
// phone cameras (200 megapixels, 600 MB decoded) still fit.
constexpr double kMostMegapixels = 250;
constexpr double kMostDecodedBytes = 1 << 30;
constexpr int kRgb = 3;

// The loaders of raster picture formats. The library also reads text tables, its
// own format, vector drawings and documents, which are no pictures to encode, so a
// file only reaches the loader of its own format. BMP is read through ImageMagick,
// which takes many other formats too: only a file that starts with "BM" goes there.
const char* const kPictureLoaders[] = {"VipsForeignLoadJpegSource", "VipsForeignLoadPngSource",
                                       "VipsForeignLoadNsgifSource",  "VipsForeignLoadTiffSource",
                                       "VipsForeignLoadWebpSource", "VipsForeignLoadHeifSource",
                                       "VipsForeignLoadPpmSource"};

void ignore_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Starts the library the first time it is needed. One worker thread: the library's
// results never depend on the machine, and the encoder's threads keep the cores. No
// cache of operations, since every picture is read once. The library's warnings about
// pictures it reads all the same stay off the standard error.
bool start_library() {
    static int started = 0;  // 1 started, -1 failed
    if (started == 0) {
        started = vips_init("tavrim") == 0 ? 1 : -1;
        if (started == 1) {
            vips_concurrency_set(1);
            vips_cache_set_max(0);
            const auto quiet = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                           G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
            g_log_set_handler("VIPS", quiet, ignore_message, nullptr);
        }
    }
    return started == 1;
}

// The first line of the library's error report.
std::string library_error() {
    std::string text = vips_error_buffer();
    vips_error_clear();
    text.resize(std::min(text.find('\n'), text.size()));
    return "cannot read the picture: " + (text.empty() ? std::string("the image library failed") : text);
}

// One reference to a picture of the library, dropped when it goes.
struct Image {
    VipsImage* p = nullptr;
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() {
        if (p) g_object_unref(p);
    }
    // Replaces the picture by what call(picture, &result) makes; false when it fails.
    template <class Call>
    bool then(Call call) {
        VipsImage* next = nullptr;
        if (call(p, &next) != 0) return false;
        g_object_unref(p);
        p = next;
        return true;
    }
};

bool is_picture_loader(const char* name) {
    return name && std::any_of(std::begin(kPictureLoaders), std::end(kPictureLoaders),
                               [name](const char* loader) { return std::strcmp(name, loader) == 0; });
}

// A BMP file as ImageMagick reads it: with the file's own length in the header's
// file-size field. ImageMagick refuses a file whose field differs, and many writers
// leave it 0 or add padding bytes after the pixels; the headers and the pixel offset
// give the layout, so a file that is really cut short is still refused when its
// pixels run out.
std::vector<unsigned char> with_true_file_size(const std::vector<unsigned char>& file) {
    constexpr size_t kSizeField = 2, kSizeBytes = 4;
    std::vector<unsigned char> copy = file;
    if (copy.size() >= kSizeField + kSizeBytes) put_le32(&copy[kSizeField], static_cast<uint32_t>(file.size()));
    return copy;
}

// Opens the picture (its header only: the pixels are decoded when first needed;
// `bmp` keeps the bytes that a BMP is read from). Returns an empty string or what is
// wrong.
std::string open_picture(const std::vector<unsigned char>& file, std::vector<unsigned char>& bmp, Image& image) {
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
        bmp = with_true_file_size(file);
        if (vips_magickload_buffer(bmp.data(), bmp.size(), &image.p, "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                   VIPS_FAIL_ON_ERROR, nullptr) != 0)
            return library_error();
        return "";
    }
    const char* const foreign = "not a picture that --fit reads (PNG, JPEG, GIF, TIFF, WebP, HEIF, BMP, PNM), or a "
                                "damaged one";
    if (file.empty()) return foreign;
    VipsSource* source = vips_source_new_from_memory(file.data(), file.size());
    if (!source) return library_error();
    std::string why;
    if (!is_picture_loader(vips_foreign_find_load_source(source))) {
        vips_error_clear();
        why = foreign;
    } else {
        image.p = vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                             VIPS_FAIL_ON_ERROR, nullptr);
        if (!image.p) why = library_error();
    }
    g_object_unref(source);
    return why;
}

// The largest value of a band in the picture's format: full opacity of its alpha.
double full_scale(VipsImage* image) {
    switch (vips_image_get_format(image)) {
    case VIPS_FORMAT_UCHAR:
    case VIPS_FORMAT_CHAR:
        return 255;
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_SHORT:
        return 65535;
    case VIPS_FORMAT_UINT:
    case VIPS_FORMAT_INT:
        return 4294967295.0;
    default:
        return 1;  // floating point
    }
}

// Takes the alpha band off the picture into `alpha`, as floating point from 0 to 1.
bool take_alpha(Image& image, Image& alpha) {
    const int bands = vips_image_get_bands(image.p);
    const double scale = 1 / full_scale(image.p);
    if (vips_extract_band(image.p, &alpha.p, bands - 1, nullptr) != 0 ||
        !alpha.then([scale](VipsImage* in, VipsImage** out) { return vips_linear1(in, out, scale, 0, nullptr); }))
        return false;
    return image.then([bands](VipsImage* in, VipsImage** out) {
        return vips_extract_band(in, out, 0, "n", bands - 1, nullptr);
    });
}

// The picture's colours in linear light (scRGB, floating point, three bands), alpha
// composited over black. An embedded profile takes the colours to sRGB first; one
// that the colour library cannot use is left aside, as if the picture had none.
bool to_linear_rgb(Image& image) {
    Image alpha;
    if (vips_image_hasalpha(image.p) && !take_alpha(image, alpha)) return false;
    if (vips_image_get_typeof(image.p, VIPS_META_ICC_NAME) &&
        !image.then([](VipsImage* in, VipsImage** out) {
            return vips_icc_transform(in, out, "srgb", "embedded", TRUE, "depth", 16, nullptr);
        }))
        vips_error_clear();
    if (!image.then([](VipsImage* in, VipsImage** out) {
            return vips_colourspace(in, out, VIPS_INTERPRETATION_scRGB, nullptr);
        }))
        return false;
    if (vips_image_get_bands(image.p) > kRgb &&
        !image.then([](VipsImage* in, VipsImage** out) { return vips_extract_band(in, out, 0, "n", kRgb, nullptr); }))
        return false;
    // Over black, a colour of linear intensity c and opacity a shows c times a.
    return !alpha.p ||
           image.then([&alpha](VipsImage* in, VipsImage** out) { return vips_multiply(in, alpha.p, out, nullptr); });
}

// Lanczos 3 over the whole reduction (no box-filter pre-shrink), so that every output
// pixel is one kernel's weighted mean of the linear-light input.
bool resize_to(Image& image, int width, int lines) {
    const double hscale = static_cast<double>(width) / vips_image_get_width(image.p);
    const double vscale = static_cast<double>(lines) / vips_image_get_height(image.p);
    return image.then([&](VipsImage* in, VipsImage** out) {
        return vips_resize(in, out, hscale, "vscale", vscale, "kernel", VIPS_KERNEL_LANCZOS3, "gap", 0.0, nullptr);
    });
}

// The picture shaped to width x lines by the fit.
bool shape(Image& image, Fit fit, int width, int lines) {
    const int w = vips_image_get_width(image.p), h = vips_image_get_height(image.p);
    if (fit == Fit::crop) {
        // The centre part of the target's proportions, scaled to the target.
        const double scale = std::max(static_cast<double>(width) / w, static_cast<double>(lines) / h);
        const int cw = std::clamp(static_cast<int>(std::lround(width / scale)), 1, w);
        const int ch = std::clamp(static_cast<int>(std::lround(lines / scale)), 1, h);
        if (!image.then([&](VipsImage* in, VipsImage** out) {
                return vips_extract_area(in, out, (w - cw) / 2, (h - ch) / 2, cw, ch, nullptr);
            }))
            return false;
        return resize_to(image, width, lines);
    }
    if (fit == Fit::pad) {
        // The whole picture inside the target, centred on black.
        const double scale = std::min(static_cast<double>(width) / w, static_cast<double>(lines) / h);
        const int pw = std::clamp(static_cast<int>(std::lround(w * scale)), 1, width);
        const int ph = std::clamp(static_cast<int>(std::lround(h * scale)), 1, lines);
        if (!resize_to(image, pw, ph)) return false;
        return image.then([&](VipsImage* in, VipsImage** out) {
            return vips_embed(in, out, (width - pw) / 2, (lines - ph) / 2, width, lines, "extend",
                              VIPS_EXTEND_BLACK, nullptr);
        });
    }
    return resize_to(image, width, lines);
}

}  // namespace

bool fit_available() { return true; }

std::string fit_picture(const std::vector<unsigned char>& file, Fit fit, int width, int lines,
                        unsigned char* rows) {
    if (!start_library()) return "the image library (libvips) cannot start";
    std::vector<unsigned char> bmp;  // declared before the picture, which may read from it
    Image image;
    if (std::string why = open_picture(file, bmp, image); !why.empty()) return why;
    const int w = vips_image_get_width(image.p), h = vips_image_get_height(image.p);
    if (static_cast<double>(w) * h > kMostMegapixels * 1e6 ||
        static_cast<double>(VIPS_IMAGE_SIZEOF_IMAGE(image.p)) > kMostDecodedBytes) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "picture of %dx%d pixels is larger than --fit takes (%g megapixels, 1 GiB decoded)", w, h,
                      kMostMegapixels);
        return message;
    }
    const bool made =
        image.then([](VipsImage* in, VipsImage** out) { return (*out = vips_image_copy_memory(in)) ? 0 : -1; }) &&
        image.then([](VipsImage* in, VipsImage** out) { return vips_autorot(in, out, nullptr); }) &&
        to_linear_rgb(image) && shape(image, fit, width, lines) &&
        image.then([](VipsImage* in, VipsImage** out) {
            return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
        }) &&
        image.then([](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
    if (!made) return library_error();
    size_t size = 0;
    auto* pixels = static_cast<unsigned char*>(vips_image_write_to_memory(image.p, &size));
    if (!pixels) return library_error();
    const size_t row_bytes = static_cast<size_t>(width) * kRgb;
    const bool right_size = vips_image_get_width(image.p) == width && vips_image_get_height(image.p) == lines &&
                            vips_image_get_bands(image.p) == kRgb && size == row_bytes * lines;
    if (right_size) {
        // The library's rows run top line first, red, green, blue; the encoder's bottom
        // line first, blue, green, red.
        for (int y = 0; y < lines; ++y) {
            const unsigned char* from = pixels + static_cast<size_t>(lines - 1 - y) * row_bytes;
            unsigned char* to = rows + static_cast<size_t>(y) * row_bytes;
            for (int x = 0; x < width; ++x) {
                to[kRgb * x] = from[kRgb * x + 2];
                to[kRgb * x + 1] = from[kRgb * x + 1];
                to[kRgb * x + 2] = from[kRgb * x];
            }
        }
    }
    g_free(pixels);
    return right_size ? "" : "the image library made a picture of another size";
}
