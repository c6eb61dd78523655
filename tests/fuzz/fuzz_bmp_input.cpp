// Arbitrary bytes as the encoder's input picture, read with read_pictures, and as
// the packer's 16-colour BMP, converted with convert_bmp: both must refuse them or
// read them without a fault, and the encoder must hand back (or free) what it took.
// A picture of at most 8 lines that the encoder accepts then goes through the whole
// run at level 0 with previews: optimiser, error diffusion and every output file.
// The last byte picks the mode, pixpal, the dithering mode and whether the bytes
// from the second "BM" on are the companion picture instead of part of the input;
// the byte before it picks the lines per block and the error-diffusion method.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands.h"
#include "frontend/frontend.h"
#include "fuzz_support.h"
#include "output/output.h"
#include "test_support.h"

namespace {

constexpr char input_name[] = "in.bmp";
constexpr char companion_name[] = "in_bis.bmp";  // what read_pictures looks for beside in.bmp
constexpr char packer_input_name[] = "pic.bmp";
constexpr int pixpal_count = 3;
constexpr int dither_count = 6;
constexpr int block_shapes = 6;       // 1 to 6 lines per block
constexpr int diffusion_count = 4;
constexpr int most_lines_run = 8;     // taller pictures are only read: a run takes too long
constexpr std::uintmax_t overscan_blank_line = 208;

struct Choice {
    int mode, pixpal, dither, lines_per_block, diffusion;
    bool companion;
};

Choice choice_of(const std::uint8_t* data, std::size_t size) {
    const int b = size > 0 ? data[size - 1] : 0;
    const int c = size > 1 ? data[size - 2] : 0;
    const int options = kModeCount * pixpal_count * 2;
    return {b % kModeCount,
            1 + b / kModeCount % pixpal_count,
            b / options % dither_count,
            1 + c % block_shapes,
            c / block_shapes % diffusion_count,
            b / (kModeCount * pixpal_count) % 2 == 1};
}

// The run's command line; arg keeps pointing into it.
std::array<std::string, 9> run_texts;
std::array<char*, run_texts.size()> run_argv;

void set_run_line(const Choice& c) {
    run_texts = {"tavrim",
                 "-0",
                 "--preview=1",
                 "--mode=" + std::to_string(c.mode),
                 "--pixpal=" + std::to_string(c.pixpal),
                 "--dith=" + std::to_string(c.dither),
                 "--blockoflines=" + std::to_string(c.lines_per_block),
                 "--ed=" + std::to_string(c.diffusion),
                 input_name};
    for (std::size_t i = 0; i < run_texts.size(); ++i) run_argv[i] = run_texts[i].data();
}

std::uintmax_t size_of(const char* name) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(name, ec);
    return ec ? 0 : size;
}

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Every file of a run in a writable folder is complete: both bitmap files hold a
// whole bitmap and the same palette sections, every preview all its rows.
void check_outputs(const testsupport::EncoderState& s, int rc) {
    const Outputs& outs = s.outs;
    if (rc != 0) fault("a run in a writable folder did not end with exit code 0");
    const int width = s.cfg.mode->width, height = s.tgt.height;
    const bool overscan = width == 416;
    const std::uintmax_t bitmap = static_cast<std::uintmax_t>(height) * width / 2;
    const std::uintmax_t preview = 54 + static_cast<std::uintmax_t>(height) * width * 3;
    const std::uintmax_t tvr = size_of(outs.nameTVR), ftvr = size_of(outs.nameFTVR);
    if (ftvr < bitmap || tvr != ftvr + (overscan ? overscan_blank_line : 0))
        fault("the two bitmap files do not hold a bitmap and the same palettes");
    const bool two = s.cfg.pixpal != 1;
    if (two != (size_of(outs.nameF2) == bitmap)) fault("the second error-diffused bitmap is wrong");
    if (size_of(outs.namePreview) != preview || size_of(outs.nameFPreview) != preview) fault("a preview is cut short");
    if (two && (size_of(outs.namePreview2) != preview || size_of(outs.namePreviewF2) != preview))
        fault("a second-palette preview is cut short");
}

void remove_run_outputs(const Outputs& outs) {
    for (const char* name : {outs.nameTVR, outs.nameFTVR, outs.nameF2, outs.namePreview, outs.namePreview2,
                             outs.nameFPreview, outs.namePreviewF2})
        std::remove(name);
}

// The whole program on the input; `s` holds the run's options, picture size and
// output names as the reading gave them. A failed run says why in whole lines.
void whole_run(testsupport::EncoderState& s) {
    build_output_names(s.cfg, s.outs);
    std::string errors;
    const int rc = run_encoder(static_cast<int>(run_argv.size()), run_argv.data(),
                               [&](const std::string& lines) { errors += lines; });
    if (rc != 0 && (errors.empty() || errors.back() != '\n')) fault("a failed run without its error lines");
    check_outputs(s, rc);
    remove_run_outputs(s.outs);
}

std::size_t second_bmp(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 2; i + 1 < size; ++i)
        if (data[i] == 'B' && data[i + 1] == 'M') return i;
    return size;
}

void read_as_encoder_input(const std::uint8_t* data, std::size_t size) {
    const Choice c = choice_of(data, size);
    set_run_line(c);
    testsupport::EncoderState s;
    if (read_options(s.cfg, s.tune, s.ln, s.err, static_cast<int>(run_argv.size()), run_argv.data()) != 0) fault("the run's options are refused");
    const std::size_t split = c.companion ? second_bmp(data, size) : size;
    write_input(input_name, data, split);
    if (split < size)
        write_input(companion_name, data + split, size - split);
    else
        std::remove(companion_name);
    unsigned char* bmp = nullptr;
    unsigned char* bmp2 = nullptr;
    const int rc = read_pictures(s.cfg, s.tgt, s.ln, s.err, &bmp, &bmp2);
    if (rc == 0 && (!bmp || !bmp2 || s.tgt.height < 1 || s.tgt.height > kMaxLine)) std::abort();
    if (rc != 0 && (bmp || bmp2)) std::abort();
    std::free(bmp);
    std::free(bmp2);
    if (rc == 0 && s.tgt.height <= most_lines_run) whole_run(s);
}

void convert_as_packer_bmp(const std::uint8_t* data, std::size_t size) {
    write_input(packer_input_name, data, size);
    remove_outputs(convert_bmp(packer_input_name).written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const InScratch here;
    read_as_encoder_input(data, size);
    convert_as_packer_bmp(data, size);
    return 0;
}
