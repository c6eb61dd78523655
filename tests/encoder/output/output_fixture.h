// A synthetic run for the output stage: the state as a run starts, with mode,
// picture size and block globals set by hand, and a fresh current folder for the files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "output/output.h"
#include "prep/prep.h"
#include "test_support.h"

class SyntheticRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::make_temp_dir();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        testsupport::reset_encoder_state();
        arg = "pic.bmp";
        set_mode(0, 200);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    // Mode record, picture lines and lines per block (1 or 3). Slot s sits on
    // register (s - 2) mod 16, which is all the output stage needs to know.
    static void set_mode(int record, int lines, int block_lines = 1) {
        static const int kLimit[] = {54, 80, 48, 48};
        mode = &modes[record];
        largeur = mode->width;
        height = lines;
        debutlimit = 2;
        limit = kLimit[mode->id];
        std::memset(paletteFinale, 0, sizeof paletteFinale);
        for (int s = debutlimit; s <= limit + 1; ++s) paletteFinale[s] = (s - debutlimit) % kRegisters;
        bool three = block_lines == 3;
        hauteurdebut = three ? 2 : 1;
        hhh_minus = three ? -1 : 0;
        hhh_maxus = three ? 1 : 0;
        hauteursegment = block_lines;
        hauteurfinale = height;
    }

    // Writes the header source pic.bmp as a BMP of the run's size.
    static void write_header_source() {
        testsupport::write_bmp24("pic.bmp", largeur, height, [](int, int) { return testsupport::Rgb{0, 0, 0}; });
    }

    // Allocates the buffers, diffuses and builds the bitmaps as the line loop does
    // and runs the output stage; returns its exit code.
    static int run_output() {
        allocate_output_buffers();
        post_error_diffusion();
        build_bitmaps(1, height);
        return write_output();
    }

    static long size_of(const std::string& name) {
        std::error_code ec;
        auto size = std::filesystem::file_size(name, ec);
        return ec ? -1 : static_cast<long>(size);
    }

    std::string dir_;
    std::filesystem::path previous_;
};
