// Helpers shared by the tests of both programs: temporary folders, whole files as
// bytes and their digests, BMP pictures built from a pixel function, and the
// command that starts a program under test.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testfiles {

using Bytes = std::vector<std::uint8_t>;

// A fresh, empty folder under the system's temporary directory, its name starting
// with prefix. Aborts when none can be made.
std::string make_temp_dir(const std::string& prefix = "test");

Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);

// The SHA-256 digest of a file in hexadecimal, as sha256sum prints it; empty when
// the file cannot be read.
std::string sha256_of(const std::string& path);
// A file a run must write and its digest.
struct Digest {
    const char* file;
    const char* sha256;
};

// The command that starts a program under test: the environment variable `variable`
// when it is set (for instance "wine64 /path/tavrim.exe", to run the cases on a
// cross-built program), else the quoted path `built` of the native build.
std::string program_command(const char* variable, const std::string& built);
// The standard output with every reading of a clock ("0.272 sec", "2.048 seconds")
// turned into "# sec" / "# seconds" and Windows line ends made plain: what is left
// depends on the run alone.
std::string mask_times(const std::string& out);

// The symbols of an assembled 68000 listing as m68k-linux-gnu-nm prints them
// (value in hexadecimal, type, name), by name; empty when the file cannot be read.
std::map<std::string, std::uint32_t> read_symbols(const std::string& path);

struct Rgb {
    int r, g, b;
};

// An uncompressed 24-bit BMP: 54-byte header, rows padded to 4 bytes. pixel(x, y)
// gives the colour of column x on picture line y (0 = top). A negative height
// stores the top line first.
Bytes bmp24(int width, int height, const std::function<Rgb(int x, int y)>& pixel);
void write_bmp24(const std::filesystem::path& path, int width, int height,
                 const std::function<Rgb(int x, int y)>& pixel);

// An uncompressed 4-bit BMP with a table of 16 colours; index(x, y) gives the
// colour number of column x on picture line y (0 = top).
Bytes bmp4(int width, int height, const std::array<Rgb, 16>& colours,
           const std::function<unsigned(int x, int y)>& index);

// An uncompressed 8-bit BMP with a table of colours; index(x, y) gives the colour
// number of column x on picture line y (0 = top).
Bytes bmp8(int width, int height, const std::vector<Rgb>& colours, const std::function<unsigned(int x, int y)>& index);

}  // namespace testfiles
