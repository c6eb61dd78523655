// Arbitrary bytes as the encoder's input picture, read with read_pictures, and as
// the packer's 16-colour BMP, converted with convert_bmp: both must refuse them or
// read them without a fault, and the encoder must hand back (or free) what it took.
// The last byte picks the mode, pixpal and whether the bytes from the second "BM"
// on are the companion picture instead of part of the input.
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "frontend/frontend.h"
#include "fuzz_support.h"

namespace {

constexpr char input_name[] = "in.bmp";
constexpr char companion_name[] = "in_bis.bmp";  // what read_pictures looks for beside in.bmp
constexpr char packer_input_name[] = "pic.bmp";
constexpr int pixpal_count = 3;

struct Choice {
    int mode, pixpal;
    bool companion;
};

Choice choice_of(std::uint8_t b) {
    return {b % kModeCount, 1 + b / kModeCount % pixpal_count, b / (kModeCount * pixpal_count) % 2 == 1};
}

std::size_t second_bmp(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 2; i + 1 < size; ++i)
        if (data[i] == 'B' && data[i + 1] == 'M') return i;
    return size;
}

void read_as_encoder_input(const std::uint8_t* data, std::size_t size) {
    const Choice c = choice_of(size > 0 ? data[size - 1] : 0);
    mode = &modes[c.mode];
    pixpal = c.pixpal;
    const std::size_t split = c.companion ? second_bmp(data, size) : size;
    write_input(input_name, data, split);
    if (split < size)
        write_input(companion_name, data + split, size - split);
    else
        std::remove(companion_name);
    arg = input_name;
    unsigned char* bmp = nullptr;
    unsigned char* bmp2 = nullptr;
    const int rc = read_pictures("tavrim", &bmp, &bmp2);
    if (rc == 0 && (!bmp || !bmp2 || height < 1 || height > kMaxLine)) std::abort();
    if (rc != 0 && (bmp || bmp2)) std::abort();
    std::free(bmp);
    std::free(bmp2);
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
