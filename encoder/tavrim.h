// Dimensions, colour codes and the helpers every stage of the encoder shares; the
// state of a run is in run.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

// ---------------------------------------------------------------- dimensions
constexpr int kColumns = 450;        // per-pixel arrays: columns 0..449
constexpr int kLines = 286;          // per-pixel arrays: line indices 0..285
constexpr int kMaxLine = kLines - 1; // highest line index a block may touch
constexpr int kFields = 13;          // fields of a pixel record
constexpr int kTimingSize = 512;     // paletteactive is [512][512]
constexpr int kSlotArray = 88;       // per-slot arrays (paletteFinale, ...)
constexpr int kSegments = 85;        // segments 0 .. limit+2, limit <= 82
constexpr int kVisibleList = 17;     // paletteactive_id row: 16 slots and the -1 end
constexpr int kVisibleCount = 452;   // paletteactive_idnb
constexpr int kCodes = 4096;         // 12-bit colour codes
constexpr int kRegisters = 16;       // hardware palette registers
constexpr int kChannels = 6;         // two colours of three channels
constexpr int kLevels = 16;          // Atari levels per channel
constexpr int kSavedColumns = 800;   // palettesaved columns
constexpr int kNameBuffer = 512;     // every derived file name fits 511 characters
constexpr int kModeCount = 5;

// ---------------------------------------------------------------- display modes
struct ModeRecord {
    int id;               // timing layout 0..3
    int colors;           // palette words per scanline
    int skip;             // subtracted from colors: words kept per line
    int (*xinc0)(int);    // never called by the encoder
    int width;            // pixels per line
    int height;           // nominal height, never read
};
extern const ModeRecord modes[kModeCount];

constexpr int kHighestQuality = 9;  // opt comes from a one-digit option
constexpr int kMostThreads = 256;   // highest --threads value
constexpr int kRecordFields = 12;   // record fields 1..12: colours in 1..6, the global index in 12

constexpr int kMostBlockLines = 6;  // the tallest block shape (--blockoflines=6)

// ---------------------------------------------------------------- colour codes
// A colour code holds three levels 0..15: red in bits 8-11, green 4-7, blue 0-3
// (an Atari colour word has the same layout). A pair code adds a second colour
// code times 4096 (bits 12-23).
inline int code_of(int r, int g, int b) { return r * kLevels * kLevels + g * kLevels + b; }
// Level of channel c of a colour or pair code: 0..2 red, green, blue of the first
// colour, 3..5 of the second.
inline int code_level(int code, int c) { return (code >> (4 * (2 - c % 3) + 12 * (c / 3))) & (kLevels - 1); }
// The weighted square distance of two colours on the 0..255 scale: each channel's
// squared difference times its weight.
constexpr int kChannelWeight[3] = {3, 6, 1};
inline int weighted_error(int dr, int dg, int db) {
    return kChannelWeight[0] * dr * dr + kChannelWeight[1] * dg * dg + kChannelWeight[2] * db * db;
}

// ---------------------------------------------------------------- shared helpers
// A buffer the run cannot go on without could not be allocated: what() is the
// error line (with its newline) naming it, and the run ends with exit code 1.
struct AllocationFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Throws the AllocationFailure of the buffer allocated at that source line.
[[noreturn]] void allocation_failure(int line, const char* buffer);
// Milliseconds of a monotonic clock since its first reading (1000 ticks per
// second): the one clock of every timer and of the report.
int clock_ms();
// Seconds since the clock read `start`.
double seconds_since(int start);
// Opens name for binary reading when it is a regular file. Otherwise returns null,
// with *refusal "is a directory" or "is not a regular file" (a FIFO, a device), or
// with *refusal null and errno set when it cannot be opened. A FIFO without a
// writer is refused at once instead of waiting for one.
FILE* open_regular_file(const char* name, const char** refusal);
// Characters of name up to and including its last folder separator ("/", and on
// Windows also "\\" and ":"); 0 when it names no folder.
size_t folder_length(const char* name);
// Characters of name without its extension: up to the last "." of its own name
// (a dot in a folder name does not count), the whole name when that has none.
size_t base_length(const char* name);
// Forms into out (kNameBuffer bytes, cut short when longer) the folder (arg's own
// when null, else this text as it stands), prefix, arg's own name without its
// extension, and suffix: "F" and ".TVR" make dir/photo.bmp into dir/Fphoto.TVR.
void derived_name(char* out, const char* arg, const char* folder, const char* prefix, const char* suffix);
// True when the standard error stream is a terminal that shows the progress line
// (a carriage return, then the sequence ESC [ K that erases to the end of the line).
bool progress_terminal();
// Whether the processor runs AVX2 code: only GCC and Clang on x86 build the AVX2
// variants (TAVRIM_AVX2_VARIANTS is defined there and TAVRIM_TARGET_AVX2 marks
// them; elsewhere they are the baseline code again and this is false). False as
// well when the environment has TAVRIM_NO_AVX2.
bool cpu_has_avx2();
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define TAVRIM_AVX2_VARIANTS 1
#define TAVRIM_TARGET_AVX2 __attribute__((target("avx2")))
// A variant's entry inlines everything it calls, AVX2 helpers included (which
// always_inline cannot reach through a baseline template).
#define TAVRIM_FLATTEN __attribute__((flatten))
#define TAVRIM_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define TAVRIM_TARGET_AVX2
#define TAVRIM_FLATTEN
#define TAVRIM_ALWAYS_INLINE inline
#endif
// The encoder's own generator: values 0..32767, identical on every platform.
struct Rand {
    uint32_t state = 0;
    void seed(unsigned seed_value) { state = seed_value; }
    int next();
    // Makes `count` draws in a row; odd[i] tells whether draw i is odd.
    void odd(int count, bool* odd);
};
