// Writes the seed pictures of fuzz_fit into DIR: a small picture in every format
// --fit reads (a JPEG turned by its EXIF orientation, a PNG with alpha, grey, an
// 8-bit BMP among them), each ending in the byte that picks the fuzzer's options:
// make_fit_seeds DIR.
#include <vips/vips.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

using testfiles::Bytes;

// A picture of width x lines with `bands` bands of a gradient.
VipsImage* gradient(int width, int lines, int bands) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * lines * bands);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 + i / 13);
    VipsImage* image =
        vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, lines, bands, VIPS_FORMAT_UCHAR);
    image->Type = bands <= 2 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
    return image;
}

void write_seed(const std::filesystem::path& dir, const std::string& name, Bytes bytes, int choice) {
    bytes.push_back(static_cast<unsigned char>(choice));
    testfiles::write_file(dir / name, bytes);
}

bool write_saved(const std::filesystem::path& dir, const std::string& name, VipsImage* image, const char* suffix,
                 int choice) {
    void* data = nullptr;
    size_t size = 0;
    if (vips_image_write_to_buffer(image, suffix, &data, &size, nullptr) != 0) {
        std::fprintf(stderr, "%s: %s", name.c_str(), vips_error_buffer());
        return false;
    }
    write_seed(dir, name, Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size), choice);
    g_free(data);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    VipsImage* rgb = gradient(24, 16, 3);
    VipsImage* rgba = gradient(20, 30, 4);
    VipsImage* grey = gradient(16, 16, 1);
    VipsImage* turned = nullptr;
    bool ok = vips_copy(rgb, &turned, nullptr) == 0;
    if (ok) vips_image_set_int(turned, VIPS_META_ORIENTATION, 6);
    ok = ok && write_saved(dir, "jpeg_turned", turned, ".jpg", 0) && write_saved(dir, "png_alpha", rgba, ".png", 1) &&
         write_saved(dir, "png_grey", grey, ".png", 2) && write_saved(dir, "gif", rgb, ".gif", 3) &&
         write_saved(dir, "tiff", rgba, ".tif", 4) && write_saved(dir, "webp", rgb, ".webp", 5) &&
         write_saved(dir, "ppm", rgb, ".ppm", 6) && write_saved(dir, "bmp32", rgba, ".bmp", 7);
    const std::vector<testfiles::Rgb> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};
    write_seed(dir, "bmp8", testfiles::bmp8(30, 20, palette, [](int x, int y) { return unsigned(x + y) % 4; }), 8);
    write_seed(dir, "bmp24_square", testfiles::bmp24(16, 16, [](int x, int y) { return testfiles::Rgb{x * 16, y * 16, 0}; }),
               1);
    for (VipsImage* image : {rgb, rgba, grey, turned})
        if (image) g_object_unref(image);
    return ok ? 0 : 1;
}
