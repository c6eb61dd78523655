// Writes the fuzzers' seed corpora into DIR/<fuzzer>/: packed files of both methods,
// inputs with near and far repeats, small 24-bit BMPs with their choice byte and a
// 16-colour BMP.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "packer_state.h"
#include "test_files.h"

namespace {

using testfiles::Bytes;
namespace fs = std::filesystem;

constexpr int mode_count = 5;
constexpr int pixpal_count = 3;

void write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    fs::create_directories(dir);
    testfiles::write_file(dir / name, bytes);
}

Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// A stretch of noise, then copies of parts of it from 300 and 1100 bytes back.
Bytes repeats() {
    Bytes b;
    unsigned x = 12345;
    for (int i = 0; i < 1200; ++i) b.push_back(static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16));
    for (std::size_t d : {300u, 1100u})
        for (int i = 0; i < 40; ++i) b.push_back(b[b.size() - d]);
    return b;
}

Bytes packed(void (*pack)(), const Bytes& input) {
    std::memcpy(sto, input.data(), input.size());
    unclen = static_cast<std::uint32_t>(input.size());
    pack();
    Bytes file(cmhead, cmhead + header_size);
    file.insert(file.end(), co, co + clen);
    return file;
}

// A 24-bit BMP of a gradient; negative lines: stored top line first.
Bytes bmp24(int width, int lines) {
    return testfiles::bmp24(width, lines, [](int x, int y) { return testfiles::Rgb{x, 7 * y, x + y}; });
}

// A 320x200 16-colour BMP of vertical stripes.
Bytes bmp4() {
    std::array<testfiles::Rgb, 16> grey{};
    for (int i = 0; i < 16; ++i) grey[i] = {17 * i, 17 * i, 17 * i};
    return testfiles::bmp4(320, 200, grey, [](int x, int) { return unsigned(x / 20); });
}

// The picture(s) and the last byte that picks the mode, pixpal and the companion.
Bytes choice(Bytes picture, const Bytes& companion, int mode, int pixpal) {
    picture.insert(picture.end(), companion.begin(), companion.end());
    const bool with_companion = !companion.empty();
    picture.push_back(static_cast<unsigned char>(mode + mode_count * (pixpal - 1) +
                                                 mode_count * pixpal_count * (with_companion ? 1 : 0)));
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 1;
    }
    const fs::path dir = argv[1];
    const Bytes words = text("the packer packs the packer's packed packets; the packer packs again\n");
    set_opened("SEED.TXT");
    write(dir / "fuzz_unpack", "words_c2", packed(pacc2, words));
    write(dir / "fuzz_unpack", "words_c3", packed(pacc3, words));
    write(dir / "fuzz_unpack", "repeats_c3", packed(pacc3, repeats()));
    write(dir / "fuzz_unpack", "tiny_c2", packed(pacc2, text("abc")));

    write(dir / "fuzz_roundtrip", "words", words);
    write(dir / "fuzz_roundtrip", "repeats", repeats());
    write(dir / "fuzz_roundtrip", "run", Bytes(300, 'z'));

    const fs::path bmp = dir / "fuzz_bmp_input";
    write(bmp, "two_lines", choice(bmp24(320, 2), {}, 0, 1));
    write(bmp, "top_down", choice(bmp24(320, -1), {}, 4, 3));
    write(bmp, "overscan", choice(bmp24(416, 1), {}, 3, 2));
    write(bmp, "with_companion", choice(bmp24(320, 1), bmp24(320, 1), 1, 3));
    write(bmp, "bmp16", bmp4());
    return 0;
}
