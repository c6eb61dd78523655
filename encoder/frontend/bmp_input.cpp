// Picture input: the picture to encode and the second picture, as raw 24-bit pixel
// buffers of mode->width x height pixels, bottom line first, bytes blue, green, red.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../byte_order.h"
#include "frontend.h"

namespace {

constexpr int kHeaderBytes = 34;
constexpr long long kFileHeaderBytes = 14;  // then the information header, its size first
constexpr long long kInfoHeaderBytes = 40;  // the one that holds every field read here
constexpr int kPixelBytes = 3;
// The screen's lines, and the overscan mode's (its pictures are this wide).
constexpr int kScreenLines = 200;
constexpr int kOverscanLines = 229;
constexpr int kOverscanWidth = 416;
// The largest file --fit reads: it is held whole in memory.
constexpr long long kMostFitBytes = 1LL << 29;

// What a checked header announces.
struct BmpLayout {
    long long offset;   // of the pixel array
    int lines;          // |height field|
    bool top_down;      // negative height field: rows stored top line first
};

// A picture refused for its format or size; where --fit can read it, one more line
// says so. Returns the exit code.
int refuse_picture(const Settings& cfg, Errors& err, const char* name, const char* message) {
    err.about(name, message);
    if (fit_available())
        err.printf("%s: %s: --fit=crop, --fit=pad or --fit=stretch reads pictures of other formats and "
                   "sizes and fits them to %dx%d\n", err.program, name, cfg.mode->width, fit_lines(cfg));
    return 1;
}

bool is_uncompressed_24_bit(const unsigned char* h) { return h[28] == 24 && h[29] == 0 && le32(h + 30) == 0; }

// Checks the header of an open BMP file; returns 0 or the exit code after the
// report. Every check that makes later reads safe is here.
int check_header(const Settings& cfg, Errors& err, const char* name, FILE* f, BmpLayout& layout) {
    unsigned char h[kHeaderBytes];
    size_t got = std::fread(h, 1, kHeaderBytes, f);
    if (got < 2 || h[0] != 'B' || h[1] != 'M') return refuse_picture(cfg, err, name, "must be in BMP format");
    if (got < kHeaderBytes) return err.about(name, "BMP header is cut short");
    if (!is_uncompressed_24_bit(h)) return refuse_picture(cfg, err, name, "BMP format must be uncompressed 24-bit");
    // Pixels that overlap the headers would read header bytes as colours.
    const long long headers = kFileHeaderBytes + std::max<long long>(le32(h + 14), kInfoHeaderBytes);
    if (le32(h + 10) < headers) return err.about(name, "BMP pixel array must start after its headers");
    char message[160];
    const int width = static_cast<int>(le32(h + 18));
    if (width != cfg.mode->width) {
        std::snprintf(message, sizeof message, "picture must be %d pixels wide for this mode, not %d",
                      cfg.mode->width, width);
        return refuse_picture(cfg, err, name, message);
    }
    const long long field = static_cast<int32_t>(le32(h + 22));
    const long long lines = field < 0 ? -field : field;
    if (lines == 0 || lines > kMaxLine) {
        std::snprintf(message, sizeof message, "picture height must be 1 to %d lines, not %lld", kMaxLine, field);
        return refuse_picture(cfg, err, name, message);
    }
    layout.offset = le32(h + 10);
    layout.lines = static_cast<int>(lines);
    layout.top_down = field < 0;
    if (std::fseek(f, 0, SEEK_END) != 0) return err.about(name, "cannot find the file's size");
    const long long size = std::ftell(f);
    if (layout.offset + lines * width * kPixelBytes > size)
        return err.about(name, "file is shorter than the pixel array its header announces");
    return 0;
}

// Reads the bottom `lines` lines of the picture, bottom line first, whatever order
// the file stores its rows in: they lie together in the file, so one read takes
// them, and a top-down file's are then turned round.
int read_rows(const Settings& cfg, Errors& err, const char* name, FILE* f, const BmpLayout& layout, int lines,
              unsigned char* buffer) {
    const long row_bytes = static_cast<long>(cfg.mode->width) * kPixelBytes;
    const long first_stored = layout.top_down ? layout.lines - lines : 0;
    const size_t bytes = static_cast<size_t>(lines) * row_bytes;
    if (std::fseek(f, static_cast<long>(layout.offset + first_stored * row_bytes), SEEK_SET) != 0 ||
        std::fread(buffer, 1, bytes, f) != bytes)
        return err.about(name, "cannot read the pixel array");
    if (layout.top_down)
        for (int i = 0, j = lines - 1; i < j; ++i, --j)
            std::swap_ranges(buffer + i * row_bytes, buffer + (i + 1) * row_bytes, buffer + j * row_bytes);
    return 0;
}

unsigned char* allocate_picture(const Settings& cfg, const Targets& tgt, int line, const char* buffer_name) {
    void* p = std::calloc(static_cast<size_t>(cfg.mode->width) * tgt.height * kPixelBytes, 1);
    if (!p) allocation_failure(line, buffer_name);
    return static_cast<unsigned char*>(p);
}

// Reads one picture into a new buffer of height lines. The input (is_input) sets
// height from its header; the companion must hold at least that many lines.
int read_picture(const Settings& cfg, Targets& tgt, Errors& err, const char* name, FILE* f, bool is_input, const char* buffer_name,
                 unsigned char** buffer) {
    BmpLayout layout{};
    int rc = check_header(cfg, err, name, f, layout);
    if (rc == 0 && is_input) tgt.height = layout.lines;
    if (rc == 0 && layout.lines < tgt.height) {
        char message[160];
        std::snprintf(message, sizeof message, "second picture has %d lines, fewer than the %d of %s", layout.lines,
                      tgt.height, cfg.arg);
        rc = err.about(name, message);
    }
    if (rc == 0) {
        *buffer = allocate_picture(cfg, tgt, __LINE__, buffer_name);
        rc = read_rows(cfg, err, name, f, layout, tgt.height, *buffer);
        if (rc != 0) {
            std::free(*buffer);
            *buffer = nullptr;
        }
    }
    std::fclose(f);
    return rc;
}

// Whether the open file is a 24-bit BMP of the picture --fit makes, which is read as
// it is. Leaves the file at its start.
bool is_fitted_already(const Settings& cfg, FILE* f) {
    unsigned char h[kHeaderBytes];
    const bool fits = std::fread(h, 1, kHeaderBytes, f) == kHeaderBytes && h[0] == 'B' && h[1] == 'M' &&
                      is_uncompressed_24_bit(h) && static_cast<int>(le32(h + 18)) == cfg.mode->width &&
                      std::abs(static_cast<int32_t>(le32(h + 22))) == fit_lines(cfg);
    std::rewind(f);
    return fits;
}

// The whole of an open picture file into bytes. Closes the file; returns 0 or the
// exit code after the report.
int read_whole_file(Errors& err, const char* name, FILE* f, std::vector<unsigned char>& bytes) {
    int rc = 0;
    long long size = -1;
    if (std::fseek(f, 0, SEEK_END) != 0 || (size = std::ftell(f)) < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        rc = err.about(name, "cannot find the file's size");
    else if (size > kMostFitBytes)
        rc = err.about(name, "file larger than the 512 MiB that --fit reads");
    if (rc == 0) {
        bytes.resize(static_cast<size_t>(size));
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) rc = err.about(name, "cannot read it");
    }
    std::fclose(f);
    return rc;
}

// read_picture with --fit: a picture of the size --fit makes in the encoder's own
// format is read as it is; any other is fitted. The input sets height.
int read_fitted_picture(const Settings& cfg, Targets& tgt, Errors& err, const char* name, FILE* f, bool is_input, const char* buffer_name,
                        unsigned char** buffer) {
    if (is_fitted_already(cfg, f)) return read_picture(cfg, tgt, err, name, f, is_input, buffer_name, buffer);
    std::vector<unsigned char> bytes;
    if (int rc = read_whole_file(err, name, f, bytes)) return rc;
    if (is_input) tgt.height = fit_lines(cfg);
    *buffer = allocate_picture(cfg, tgt, __LINE__, buffer_name);
    const std::string why = fit_picture(bytes, static_cast<Fit>(cfg.fit), cfg.mode->width, tgt.height, *buffer);
    if (why.empty()) return 0;
    std::free(*buffer);
    *buffer = nullptr;
    return err.about(name, why.c_str());
}

// Reads one open picture file, fitted or not by --fit.
int read_any_picture(const Settings& cfg, Targets& tgt, Errors& err, const char* name, FILE* f, bool is_input, const char* buffer_name,
                     unsigned char** buffer) {
    if (cfg.fit == static_cast<int>(Fit::none)) return read_picture(cfg, tgt, err, name, f, is_input, buffer_name, buffer);
    return read_fitted_picture(cfg, tgt, err, name, f, is_input, buffer_name, buffer);
}

// Only a regular file is read as a picture: a folder or a FIFO is refused with
// what it is, any other failure is the system's report.
FILE* open_or_report(Errors& err, const char* name) {
    const char* refusal = nullptr;
    FILE* f = open_regular_file(name, &refusal);
    const int error = errno;
    if (refusal)
        err.about(name, refusal);
    else if (!f)
        err.system(name, error);
    return f;
}

// Every name formed from the input, the longest addition included, fits its buffer:
// those beside the input and those in the output folder.
bool name_fits(const Settings& cfg) {
    size_t longest = base_length(cfg.arg);
    if (cfg.outdir) longest = std::max(longest, std::strlen(cfg.outdir) + 1 + base_length(cfg.arg) - folder_length(cfg.arg));
    return longest + kLongestAddition < kNameBuffer;
}

// No file of that name: a missing companion, or a folder of its path missing.
bool absent(int error) { return error == ENOENT || error == ENOTDIR; }

// The companion file when there is one; otherwise zeros (pixpal 1) or the input
// read a second time (with --fit, a copy of the first picture as it was read). A
// companion that is there but cannot be read ends the run: going on without it
// would write other pictures than the user asked for.
int read_second_picture(const Settings& cfg, Targets& tgt, Lines& ln, Errors& err, const unsigned char* bmp, unsigned char** bmp2) {
    char name_bis[kNameBuffer];
    derived_name(name_bis, cfg.arg, nullptr, "", "_bis.bmp");
    tgt.bis_method = 0;
    if (cfg.verbose == 1) ln.printf("outfilename_bis=%s \n", name_bis);
    const char* refusal = nullptr;
    if (FILE* companion = open_regular_file(name_bis, &refusal)) {
        if (int rc = read_any_picture(cfg, tgt, err, name_bis, companion, false, "bmp2", bmp2)) return rc;
        tgt.bis_method = 1;
        return 0;
    }
    if (refusal) return err.about(name_bis, refusal);
    if (const int error = errno; !absent(error)) return err.system(name_bis, error);
    if (cfg.pixpal == 1) {
        *bmp2 = allocate_picture(cfg, tgt, __LINE__, "bmp2");
        return 0;
    }
    if (cfg.fit != static_cast<int>(Fit::none)) {
        *bmp2 = allocate_picture(cfg, tgt, __LINE__, "bmp2");
        std::memcpy(*bmp2, bmp, static_cast<size_t>(cfg.mode->width) * tgt.height * kPixelBytes);
        return 0;
    }
    FILE* f = open_or_report(err, cfg.arg);
    if (!f) return 1;
    return read_picture(cfg, tgt, err, cfg.arg, f, false, "bmp2", bmp2);
}

}  // namespace

int fit_lines(const Settings& cfg) { return cfg.mode->width == kOverscanWidth ? kOverscanLines : kScreenLines; }

int read_pictures(const Settings& cfg, Targets& tgt, Lines& ln, Errors& err, unsigned char** bmp, unsigned char** bmp2) {
    if (cfg.arg[0] == '\0') {
        err.printf("%s: the input file name is empty\n", err.program);
        return 1;
    }
    if (!name_fits(cfg))
        return err.about(cfg.arg, "file name too long: the names made from it would exceed 511 characters");
    FILE* f = open_or_report(err, cfg.arg);
    if (!f) return 1;
    if (int rc = read_any_picture(cfg, tgt, err, cfg.arg, f, true, "bmp", bmp)) return rc;

    if (int rc = read_second_picture(cfg, tgt, ln, err, *bmp, bmp2)) {
        std::free(*bmp);
        *bmp = nullptr;
        return rc;
    }
    return 0;
}
