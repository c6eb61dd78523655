// Picture input: the picture to encode and the second picture, as raw 24-bit pixel
// buffers of mode->width x height pixels, bottom line first, bytes blue, green, red.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frontend.h"

namespace {

constexpr int kHeaderBytes = 34;
constexpr int kPixelBytes = 3;
// "F" + base + "_previewF2.bmp" is the longest name made from the input name.
constexpr size_t kLongestAddition = 1 + 14;

uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// What a checked header announces.
struct BmpLayout {
    long long offset;   // of the pixel array
    int lines;          // |height field|
    bool top_down;      // negative height field: rows stored top line first
};

// Checks the header of an open BMP file; returns 0 or the exit code after the
// report. Every check that makes later reads safe is here.
int check_header(const Settings& cfg, const char* program, const char* name, FILE* f, BmpLayout& layout) {
    unsigned char h[kHeaderBytes];
    size_t got = std::fread(h, 1, kHeaderBytes, f);
    if (got < 2 || h[0] != 'B' || h[1] != 'M') return file_error(program, name, "must be in BMP format");
    if (got < kHeaderBytes) return file_error(program, name, "BMP header is cut short");
    if (h[28] != 24 || h[29] != 0 || le32(h + 30) != 0)
        return file_error(program, name, "BMP format must be uncompressed 24-bit");
    char message[160];
    const int width = static_cast<int>(le32(h + 18));
    if (width != cfg.mode->width) {
        std::snprintf(message, sizeof message, "picture must be %d pixels wide for this mode, not %d",
                      cfg.mode->width, width);
        return file_error(program, name, message);
    }
    const long long field = static_cast<int32_t>(le32(h + 22));
    const long long lines = field < 0 ? -field : field;
    if (lines == 0 || lines > kMaxLine) {
        std::snprintf(message, sizeof message, "picture height must be 1 to %d lines, not %lld", kMaxLine, field);
        return file_error(program, name, message);
    }
    layout.offset = le32(h + 10);
    layout.lines = static_cast<int>(lines);
    layout.top_down = field < 0;
    if (std::fseek(f, 0, SEEK_END) != 0) return file_error(program, name, "cannot find the file's size");
    const long long size = std::ftell(f);
    if (layout.offset + lines * width * kPixelBytes > size)
        return file_error(program, name, "file is shorter than the pixel array its header announces");
    return 0;
}

// Reads the bottom `lines` lines of the picture, bottom line first, whatever order
// the file stores its rows in.
int read_rows(const Settings& cfg, const char* program, const char* name, FILE* f, const BmpLayout& layout, int lines,
              unsigned char* buffer) {
    const long row_bytes = static_cast<long>(cfg.mode->width) * kPixelBytes;
    for (int i = 0; i < lines; ++i) {
        const int stored = layout.top_down ? layout.lines - 1 - i : i;
        if (std::fseek(f, static_cast<long>(layout.offset + stored * row_bytes), SEEK_SET) != 0 ||
            std::fread(buffer + i * row_bytes, 1, row_bytes, f) != static_cast<size_t>(row_bytes))
            return file_error(program, name, "cannot read the pixel array");
    }
    return 0;
}

unsigned char* allocate_picture(const Settings& cfg, const Targets& tgt, int line, const char* buffer_name) {
    void* p = std::calloc(static_cast<size_t>(cfg.mode->width) * tgt.height * kPixelBytes, 1);
    if (!p) allocation_failure(line, buffer_name);
    return static_cast<unsigned char*>(p);
}

// Reads one picture into a new buffer of height lines. The input (is_input) sets
// height from its header; the companion must hold at least that many lines.
int read_picture(const Settings& cfg, Targets& tgt, const char* program, const char* name, FILE* f, bool is_input, const char* buffer_name,
                 unsigned char** buffer) {
    BmpLayout layout{};
    int rc = check_header(cfg, program, name, f, layout);
    if (rc == 0 && is_input) tgt.height = layout.lines;
    if (rc == 0 && layout.lines < tgt.height) {
        char message[160];
        std::snprintf(message, sizeof message, "second picture has %d lines, fewer than the %d of %s", layout.lines,
                      tgt.height, cfg.arg);
        rc = file_error(program, name, message);
    }
    if (rc == 0) {
        *buffer = allocate_picture(cfg, tgt, __LINE__, buffer_name);
        rc = read_rows(cfg, program, name, f, layout, tgt.height, *buffer);
        if (rc != 0) {
            std::free(*buffer);
            *buffer = nullptr;
        }
    }
    std::fclose(f);
    return rc;
}

bool is_directory(const char* name) {
    std::error_code ec;
    return std::filesystem::is_directory(name, ec);
}

// Some systems open a directory for reading like a file; it is reported as what it is.
FILE* open_or_report(const char* program, const char* name) {
    if (is_directory(name)) {
        file_error(program, name, "is a directory");
        return nullptr;
    }
    FILE* f = std::fopen(name, "rb");
    if (!f) std::perror(name);
    return f;
}

// The input name cut at its last "." (in the whole string), or whole, plus "_bis.bmp".
void companion_name(const Settings& cfg, char* out) {
    std::snprintf(out, kNameBuffer, "%s", cfg.arg);
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
    const size_t used = std::strlen(out);
    std::snprintf(out + used, kNameBuffer - used, "%s", "_bis.bmp");
}

bool name_fits(const Settings& cfg) {
    const char* dot = std::strrchr(cfg.arg, '.');
    const size_t base = dot ? static_cast<size_t>(dot - cfg.arg) : std::strlen(cfg.arg);
    return base + kLongestAddition < kNameBuffer;
}

// The companion file when it can be opened; otherwise zeros (pixpal 1) or the
// input read a second time.
int read_second_picture(const Settings& cfg, Targets& tgt, Lines& ln, const char* program, unsigned char** bmp2) {
    char name_bis[kNameBuffer];
    companion_name(cfg, name_bis);
    tgt.bis_method = 0;
    if (cfg.verbose == 1) ln.printf("outfilename_bis=%s \n", name_bis);
    if (is_directory(name_bis)) return file_error(program, name_bis, "is a directory");
    if (FILE* companion = std::fopen(name_bis, "rb")) {
        if (int rc = read_picture(cfg, tgt, program, name_bis, companion, false, "bmp2", bmp2)) return rc;
        tgt.bis_method = 1;
        return 0;
    }
    if (cfg.pixpal == 1) {
        *bmp2 = allocate_picture(cfg, tgt, __LINE__, "bmp2");
        return 0;
    }
    FILE* f = open_or_report(program, cfg.arg);
    if (!f) return 1;
    return read_picture(cfg, tgt, program, cfg.arg, f, false, "bmp2", bmp2);
}

}  // namespace

int read_pictures(const Settings& cfg, Targets& tgt, Lines& ln, const char* program, unsigned char** bmp, unsigned char** bmp2) {
    if (cfg.arg[0] == '\0') {
        std::fprintf(stderr, "%s: the input file name is empty\n", program);
        return 1;
    }
    if (!name_fits(cfg))
        return file_error(program, cfg.arg, "file name too long: the names made from it would exceed 511 characters");
    FILE* f = open_or_report(program, cfg.arg);
    if (!f) return 1;
    if (int rc = read_picture(cfg, tgt, program, cfg.arg, f, true, "bmp", bmp)) return rc;

    if (int rc = read_second_picture(cfg, tgt, ln, program, bmp2)) {
        std::free(*bmp);
        *bmp = nullptr;
        return rc;
    }
    return 0;
}
