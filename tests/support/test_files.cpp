/*
 * Gives the tests their files, their commands and their pictures. The first helpers make folders,
 * read and write whole files and parse symbol lists; the next run or name outside programs and
 * even out their printed output. The BMP writers share one path: bmp_layout() prepares headers,
 * colour table and zeroed pixels, and each writer then fills the pixels through row_at(), asking a
 * callback for one pixel at a time. Failures are mostly reported as empty results, so callers have
 * to check what they get.
 */
#include "test_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <system_error>

namespace testfiles {

namespace fs = std::filesystem;

std::string make_temp_dir(const std::string& prefix) {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
        std::error_code ec;
        // create_directory() returns true only when this call made the folder, so a name already
        // taken leads to another random number and two test runs do not share a folder.
        if (fs::create_directory(dir, ec)) return dir.string();
    }
    std::fprintf(stderr, "cannot make a temporary folder\n");
    std::abort();
}

// A file that cannot be opened gives an empty result, just like an empty file.
Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each entry is a hexadecimal value, a type and a name, so "0000001c T unpack" gives unpack = 28.
// The type is dropped, a repeated name keeps its last value, and a value that does not start as a
// number makes stoul throw.
std::map<std::string, std::uint32_t> read_symbols(const std::string& path) {
    std::map<std::string, std::uint32_t> symbols;
    std::ifstream in(path);
    std::string value, type, name;
    while (in >> value >> type >> name) symbols[name] = static_cast<std::uint32_t>(std::stoul(value, nullptr, 16));
    return symbols;
}

std::string sha256_of(const std::string& path) {
    const std::string command = "sha256sum < '" + path + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    char digest[64];
    const std::size_t got = std::fread(digest, 1, sizeof digest, pipe);
    const int status = pclose(pipe);
    // A SHA-256 digest is 64 hex digits. The array has no closing zero, so the length is passed
    // on; a failed command or a short read gives an empty string.
    return status == 0 && got == sizeof digest ? std::string(digest, got) : "";
}

std::string program_command(const char* variable, const std::string& built) {
    const char* command = std::getenv(variable);
    // A set, non-empty variable is used unquoted, so it can hold a command with arguments; the
    // built path is quoted for the shell.
    return command && *command ? command : "'" + built + "'";
}

std::string mask_times(const std::string& out) {
    static const std::regex kTime("[0-9]+\\.[0-9]+ (seconds|sec)");
    static const std::regex kLineEnd("\r\n");
    // Line ends are unified first, then the figures go and the unit stays: "0.25 seconds" becomes
    // "# seconds".
    return std::regex_replace(std::regex_replace(out, kLineEnd, "\n"), kTime, "# $1");
}

namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi

void put_le(Bytes& b, std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A BMP with its headers and colour table filled in and the pixels zero; row_at(y)
// is where picture line y (0 = top) starts.
struct BmpLayout {
    Bytes bytes;
    std::size_t pixels, row;
    int lines;
    bool top_down;
    // BMP lines normally run from the bottom up, so with 3 lines y = 0 is stored last, at row 2. A
    // top-down picture keeps y as it is.
    std::size_t row_at(int y) const { return pixels + row * static_cast<std::size_t>(top_down ? y : lines - 1 - y); }
};

BmpLayout bmp_layout(int width, int height, int bits, const std::vector<Rgb>& colours) {
    BmpLayout l;
    // A negative height marks a top-down BMP; the line count is its absolute value, while the
    // header field below keeps the sign.
    l.lines = height < 0 ? -height : height;
    l.top_down = height < 0;
    // Each row is padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get a row
    // of 16.
    l.row = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // The pixels follow both headers and the colour table, 4 bytes a colour: 14 + 40 + 64 = 118
    // with 16 colours, 54 with none.
    l.pixels = kFileHeader + kInfoHeader + 4 * colours.size();
    Bytes& b = l.bytes;
    b.assign(l.pixels + l.row * l.lines, 0);
    b[0] = 'B';
    b[1] = 'M';
    put_le(b, 2, static_cast<std::uint32_t>(b.size()), 4);
    put_le(b, 10, static_cast<std::uint32_t>(l.pixels), 4);
    put_le(b, 14, kInfoHeader, 4);
    put_le(b, 18, static_cast<std::uint32_t>(width), 4);
    put_le(b, 22, static_cast<std::uint32_t>(height), 4);
    put_le(b, 26, 1, 2);
    put_le(b, 28, static_cast<std::uint32_t>(bits), 2);
    put_le(b, 34, static_cast<std::uint32_t>(l.row * l.lines), 4);
    put_le(b, 38, kPixelsPerMetre, 4);
    put_le(b, 42, kPixelsPerMetre, 4);
    put_le(b, 46, static_cast<std::uint32_t>(colours.size()), 4);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const std::size_t at = kFileHeader + kInfoHeader + 4 * i;
        // Table entries are stored blue, green, red; the fourth byte stays 0 from the assign
        // above.
        b[at] = static_cast<std::uint8_t>(colours[i].b);
        b[at + 1] = static_cast<std::uint8_t>(colours[i].g);
        b[at + 2] = static_cast<std::uint8_t>(colours[i].r);
    }
    return l;
}

}  // namespace

Bytes bmp24(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
    BmpLayout l = bmp_layout(width, height, 24, {});
    for (int y = 0; y < l.lines; ++y)
        for (int x = 0; x < width; ++x) {
            // The callback sees picture coordinates, from the top line down, whichever way the
            // rows are stored.
            const Rgb c = pixel(x, y);
            std::uint8_t* at = &l.bytes[l.row_at(y) + static_cast<std::size_t>(x) * 3];
            at[0] = static_cast<std::uint8_t>(c.b);
            at[1] = static_cast<std::uint8_t>(c.g);
            at[2] = static_cast<std::uint8_t>(c.r);
        }
    return l.bytes;
}

void write_bmp24(const fs::path& path, int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
    write_file(path, bmp24(width, height, pixel));
}

Bytes bmp4(int width, int height, const std::array<Rgb, 16>& colours,
           const std::function<unsigned(int x, int y)>& index) {
    BmpLayout l = bmp_layout(width, height, 4, {colours.begin(), colours.end()});
    for (int y = 0; y < l.lines; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t& cell = l.bytes[l.row_at(y) + static_cast<std::size_t>(x / 2)];
            // Two pixels share a byte, the left one in the high half: index 3 at x = 0 and 10 at x
            // = 1 give 0x3A. The OR relies on the pixels starting at zero.
            cell = static_cast<std::uint8_t>(cell | (index(x, y) & 0x0F) << (x % 2 ? 0 : 4));
        }
    return l.bytes;
}

// The colour table is as long as colours, so a shorter palette moves the pixels forward in the
// file. Only the low byte of an index is stored.
Bytes bmp8(int width, int height, const std::vector<Rgb>& colours, const std::function<unsigned(int x, int y)>& index) {
    BmpLayout l = bmp_layout(width, height, 8, colours);
    for (int y = 0; y < l.lines; ++y)
        for (int x = 0; x < width; ++x)
            l.bytes[l.row_at(y) + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index(x, y));
    return l.bytes;
}

}  // namespace testfiles
