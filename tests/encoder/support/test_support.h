// Helpers for the encoder's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh, empty folder under the system's temporary directory.
std::string make_temp_dir();

std::vector<uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool file_exists(const std::string& path);

struct Rgb {
    int r, g, b;
};

// Writes a 24-bit uncompressed BMP with a 54-byte header; pixel(x, y) gives the
// colour of column x (0-based) on picture line y (0 = top). A negative height
// writes a top-down file.
void write_bmp24(const std::string& path, int width, int height,
                 const std::function<Rgb(int x, int y)>& pixel);

struct RunResult {
    int exit_code;
    std::string out;
    std::string err;
};

// Runs the tavrim program in folder dir with the given argument string.
RunResult run_tavrim(const std::string& dir, const std::string& args);

// Path of a bundled sample picture.
std::string sample(const std::string& name);

// Puts every process-wide array and scalar of the encoder (tavrim.h) and the
// optimiser's state behind `st` back as they are when the program starts, so that
// a test sees what a run sees, whatever ran before it in the same process. The
// phase-cost table is given back; its first user allocates it again.
void reset_encoder_state();

}  // namespace testsupport
