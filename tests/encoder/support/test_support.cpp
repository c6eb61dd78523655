#include "test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

namespace fs = std::filesystem;

std::string make_temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "tavrim-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) std::abort();
    return buffer.data();
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) { return fs::exists(path); }

static void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void write_bmp24(const std::string& path, int width, int height,
                 const std::function<Rgb(int x, int y)>& pixel) {
    int lines = height < 0 ? -height : height;
    size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> b(54 + row * lines, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    put32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    put32(b, 34, static_cast<uint32_t>(row * lines));
    put32(b, 38, 2835);
    put32(b, 42, 2835);
    for (int y = 0; y < lines; ++y) {
        int stored = height < 0 ? y : lines - 1 - y;  // bottom-up unless top-down
        for (int x = 0; x < width; ++x) {
            Rgb c = pixel(x, y);
            size_t at = 54 + row * stored + static_cast<size_t>(x) * 3;
            b[at] = static_cast<uint8_t>(c.b);
            b[at + 1] = static_cast<uint8_t>(c.g);
            b[at + 2] = static_cast<uint8_t>(c.r);
        }
    }
    write_file(path, b);
}

static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult run_tavrim(const std::string& dir, const std::string& args) {
    std::string out = dir + "/.stdout", err = dir + "/.stderr";
    std::string cmd = "cd '" + dir + "' && '" TAVRIM_BINARY "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    int status = std::system(cmd.c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
}

std::string sample(const std::string& name) { return std::string(SAMPLES_DIR) + "/" + name; }

}  // namespace testsupport
