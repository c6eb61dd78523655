// A synthetic run for the output stage: the state as a run starts, with mode,
// picture size and block globals set by hand, and a fresh current folder for the files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "output/output.h"
#include "finish/finish.h"
#include "prep/prep.h"
#include "test_support.h"

class SyntheticRun : public testsupport::EncoderTest {
protected:
    void SetUp() override {
        dir_ = testsupport::make_temp_dir();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        cfg.arg = "pic.bmp";
        set_mode(0, 200);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }

    // Mode record, picture lines and lines per block (1 or 3). Slot s sits on
    // register (s - 2) mod 16, which is all the output stage needs to know.
    void set_mode(int record, int lines, int block_lines = 1) {
        static const int kLimit[] = {54, 80, 48, 48};
        cfg.mode = &modes[record];
        tim.largeur = cfg.mode->width;
        tgt.height = lines;
        tim.debutlimit = 2;
        tim.limit = kLimit[cfg.mode->id];
        std::memset(tim.paletteFinale, 0, sizeof tim.paletteFinale);
        for (int s = tim.debutlimit; s <= tim.limit + 1; ++s) tim.paletteFinale[s] = (s - tim.debutlimit) % kRegisters;
        bool three = block_lines == 3;
        blk.hauteurdebut = three ? 2 : 1;
        blk.hhh_minus = three ? -1 : 0;
        blk.hhh_maxus = three ? 1 : 0;
        blk.hauteursegment = block_lines;
        blk.hauteurfinale = tgt.height;
    }

    // Writes the header source pic.bmp as a BMP of the run's size.
    void write_header_source() {
        testsupport::write_bmp24("pic.bmp", tim.largeur, tgt.height, [&](int, int) { return testsupport::Rgb{0, 0, 0}; });
    }

    // Allocates the buffers, diffuses and builds the bitmaps as the line loop does
    // and runs the output stage; returns its exit code.
    int run_output() {
        allocate_output_buffers(cfg, tgt, tim, outs);
        post_error_diffusion(cfg, tgt, tim, dif);
        build_bitmaps(cfg, tim, rec, dif, outs, 1, tgt.height);
        return write_output(cfg, tgt, tim, blk, rec, dif, rep, outs, ln, err);
    }

    long size_of(const std::string& name) {
        std::error_code ec;
        auto size = std::filesystem::file_size(name, ec);
        return ec ? -1 : static_cast<long>(size);
    }

    std::string dir_;
    std::filesystem::path previous_;
};
