// Writes the fuzzers' seed corpora into DIR/<fuzzer>/: packed files of both methods,
// inputs with near and far repeats, the first bytes of each FILE given (machine code
// longer than the 64 KiB reach of C3's long matches), small Atari programs, small
// 24-bit BMPs with their choice bytes and a 16-colour BMP: fuzz_make_seeds DIR [FILE...].
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "c4.h"
#include "file_io.h"
#include "packer_state.h"
#include "test_files.h"

namespace {

using testfiles::Bytes;
namespace fs = std::filesystem;

constexpr int mode_count = 5;
constexpr int pixpal_count = 3;
constexpr std::size_t code_seed_bytes = 160 * 1024;
constexpr std::size_t prg_header = 28;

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

// The first limit bytes of the file at path.
Bytes first_bytes(const char* path, std::size_t limit) {
    Bytes b = testfiles::read_file(path);
    if (b.empty()) {
        std::fprintf(stderr, "%s: no bytes to seed with\n", path);
        std::exit(1);
    }
    b.resize(std::min(b.size(), limit));
    return b;
}

void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A GEMDOS program: text of `text` bytes holding pointers at `fixups`, 8 bytes of
// data, `symbols` bytes of symbol table, a BSS and the relocation table.
Bytes program(std::uint32_t text, std::uint32_t symbols, std::uint32_t bss, const std::vector<std::uint32_t>& fixups) {
    Bytes b(prg_header + text + 8 + symbols);
    b[0] = 0x60;
    b[1] = 0x1A;
    put_be32(b, 2, text);
    put_be32(b, 6, 8);
    put_be32(b, 10, bss);
    put_be32(b, 14, symbols);
    for (std::uint32_t i = 0; i < text; ++i) b[prg_header + i] = static_cast<unsigned char>(i % 7 == 0 ? 0x4E : i);
    for (std::uint32_t at : fixups) put_be32(b, prg_header + at, text + 4);
    b.insert(b.end(), 4, 0);  // the first fixup, or 0 for none
    if (fixups.empty()) return b;
    put_be32(b, b.size() - 4, fixups[0]);
    for (std::size_t i = 1; i < fixups.size(); ++i) {
        std::uint32_t step = fixups[i] - fixups[i - 1];
        for (; step > 254; step -= 254) b.push_back(1);
        b.push_back(static_cast<unsigned char>(step));
    }
    b.push_back(0);
    return b;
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

// The picture(s) and the two bytes that pick the run's options: the mode, pixpal,
// the companion and the dithering mode in the last, the lines per block in the one
// before.
Bytes choice(Bytes picture, const Bytes& companion, int mode, int pixpal, int dither, int lines_per_block) {
    picture.insert(picture.end(), companion.begin(), companion.end());
    const bool with_companion = !companion.empty();
    picture.push_back(static_cast<unsigned char>(lines_per_block - 1));
    picture.push_back(static_cast<unsigned char>(mode + mode_count * (pixpal - 1) +
                                                 mode_count * pixpal_count * (with_companion ? 1 : 0) +
                                                 mode_count * pixpal_count * 2 * dither));
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [FILE...]\n", argv[0]);
        return 1;
    }
    const fs::path dir = argv[1];
    const Bytes words = text("the packer packs the packer's packed packets; the packer packs again\n");
    set_opened("SEED.TXT");
    write(dir / "fuzz_unpack", "words_c2", packed(pacc2, words));
    write(dir / "fuzz_unpack", "words_c3", packed(pacc3, words));
    write(dir / "fuzz_unpack", "repeats_c3", packed(pacc3, repeats()));
    write(dir / "fuzz_unpack", "tiny_c2", packed(pacc2, text("abc")));
    write(dir / "fuzz_unpack", "words_c4", packed(pacc4, words));
    // A C4 stream after its unpacked length in three bytes.
    for (const auto& [name, input] : {std::pair{"words", words}, std::pair{"repeats", repeats()}}) {
        const Bytes file = packed(pacc4, input);
        Bytes seed = {std::uint8_t(input.size() >> 16), std::uint8_t(input.size() >> 8), std::uint8_t(input.size())};
        seed.insert(seed.end(), file.begin() + header_size, file.end());
        write(dir / "fuzz_c4_unpack", name, seed);
    }
    write(dir / "fuzz_c4_roundtrip", "words", words);
    write(dir / "fuzz_c4_roundtrip", "repeats", repeats());

    write(dir / "fuzz_roundtrip", "words", words);
    write(dir / "fuzz_roundtrip", "repeats", repeats());
    write(dir / "fuzz_roundtrip", "run", Bytes(300, 'z'));
    for (int i = 2; i < argc; ++i)
        for (const char* fuzzer : {"fuzz_roundtrip", "fuzz_c4_roundtrip"})
            write(dir / fuzzer, "code_" + std::to_string(i - 1), first_bytes(argv[i], code_seed_bytes));

    const fs::path prg = dir / "fuzz_sfx";
    write(prg, "bare", program(16, 0, 0, {}));
    write(prg, "relocated", program(40, 0, 300, {2, 10, 20}));
    write(prg, "symbols", program(24, 14, 4, {4}));
    write(prg, "far_fixups", program(1200, 0, 16, {0, 600, 1100}));

    const fs::path bmp = dir / "fuzz_bmp_input";
    write(bmp, "two_lines", choice(bmp24(320, 2), {}, 0, 1, 0, 1));
    write(bmp, "top_down", choice(bmp24(320, -1), {}, 4, 3, 1, 1));
    write(bmp, "overscan", choice(bmp24(416, 1), {}, 3, 2, 3, 1));
    write(bmp, "with_companion", choice(bmp24(320, 1), bmp24(320, 1), 1, 3, 5, 1));
    write(bmp, "eight_lines_blocks", choice(bmp24(320, 8), {}, 2, 2, 4, 3));
    write(bmp, "six_lines_overscan", choice(bmp24(416, 6), {}, 3, 3, 2, 6));
    write(bmp, "bmp16", bmp4());
    return 0;
}
