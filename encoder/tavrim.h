// Process-wide state of the tavrim encoder.
//
// The encoder is procedural: its routines take no arguments and talk through the
// named, statically sized arrays and scalars listed here. Each group below names
// its one writer stage; everything is read-only once that stage is done, except
// where the group names another writer. The per-block working state of the
// optimiser is grouped in OptimiserState (optimiser_state.h) and reached through
// the pointer `st`, one per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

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

struct SlotDistance {
    int segment;
    int distance;
};

// ---------------------------------------------------------------- the lists
// Every process-wide variable once: TAVRIM_SCALARS as S(type, name, starting
// value), TAVRIM_ARRAYS as A(element type, name, dimensions), arrays starting at
// zero. The declarations below, the definitions (tavrim_globals.cpp) and the
// tests' reset are all made from these lists, so none of them can miss one.
#define TAVRIM_SCALARS(S)                                                                       \
    /* run parameters: read_options (frontend); dist_newcolor stays 0, see there */           \
    S(const ModeRecord*, mode, &modes[0]) /* the selected record */                            \
    S(int, opt, 3)                                                                             \
    S(int, dither, 0)                                                                          \
    S(int, errordiffusion, 1)                                                                  \
    S(int, pixpal, 1)                                                                          \
    S(int, ispreview, 0)                                                                       \
    S(int, shiftpixels, 0)                                                                     \
    S(int, ligneX3, 1)                                                                         \
    S(int, verbose, 0)                                                                         \
    S(int, addcolors, 0)                                                                       \
    S(int, dist_newcolor, 0)                                                                   \
    S(const char*, arg, nullptr)  /* input file name */                                        \
    S(const char*, outdir, nullptr) /* --outdir=: folder of every output, null: the input's */ \
    S(unsigned, seed, 42)         /* seed option, converted to unsigned 32 bits */             \
    S(int, nb_loop_fast_init, 0)                                                               \
    S(int, dithoutA, 0)                                                                        \
    S(int, dithoutB, 0)                                                                        \
    S(int, power_temperature, 0)                                                               \
    S(double, power_temperature_mini, 0)                                                       \
    S(double, power_quality, 0)                                                                \
    S(int, refine, 0)             /* --refine=: 0 none, 1 or 2 (refine_block_record) */        \
    S(int, prg, 0)                /* --prg=: 0 none, 1 viewer of base.TVR, 2 of Fbase.TVR */   \
    S(int, threads, 1) /* line blocks optimised at once; the files never depend on it */       \
    S(int, fit, 0)     /* --fit=: a Fit of frontend.h, 0 none */                               \
    /* picture input: read_pictures (frontend) */                                              \
    S(int, height, 0)     /* picture lines 1..height */                                        \
    S(int, bis_method, 0) /* 1 when the companion picture was read */                          \
    /* timing tables: build_timing_tables (frontend) */                                        \
    S(int, largeur, 0)                                                                         \
    S(int, debutlimit, 2)                                                                      \
    S(int, limit, 0)                                                                           \
    /* line blocks: setup_line_blocks (frontend) */                                            \
    S(int, hauteurdebut, 1)                                                                    \
    S(int, hhh_minus, 0)                                                                       \
    S(int, hhh_maxus, 0)                                                                       \
    S(int, hauteursegment, 1)                                                                  \
    S(int, hauteurfinale, 0)                                                                   \
    /* times: start by the run driver; finish and duration only through */                     \
    /* refresh_duration, which the run driver calls; the timers by the run driver */            \
    /* after the line loop, as the sums of its workers' (timer1..5 in clock ticks, the */      \
    /* others in seconds; nothing adds to timer11); read by the run report */                  \
    S(int, start, 0)                                                                           \
    S(int, finish, 0)                                                                          \
    S(double, duration, 0)                                                                     \
    S(double, timer1, 0)                                                                       \
    S(double, timer2, 0)                                                                       \
    S(double, timer3, 0)                                                                       \
    S(double, timer4, 0)                                                                       \
    S(double, timer5, 0)                                                                       \
    S(double, timer6, 0)                                                                       \
    S(double, timer7, 0)                                                                       \
    S(double, timer8, 0)                                                                       \
    S(double, timer9, 0)                                                                       \
    S(double, timer10, 0)                                                                      \
    S(double, timer11, 0)                                                                      \
    /* report totals: the run driver after the line loop, from every block's best */           \
    /* total and its walk's improvements (secouru_nb and secouru_nb0); the other */             \
    /* eight counters are never written and print 0 */                                         \
    S(double, bestdistancemoyenneall, 0)                                                       \
    S(int, secouru_nb, 0)                                                                      \
    S(int, secouru_nb0, 0)                                                                     \
    S(int, secouru_nb1, 0)                                                                     \
    S(int, secouru_nb2_9, 0)                                                                   \
    S(int, secouru_nb10, 0)                                                                    \
    S(int, secouru_nbf, 0)                                                                     \
    S(int, secouru_nb0f, 0)                                                                    \
    S(int, secouru_nb1f, 0)                                                                    \
    S(int, secouru_nb2_9f, 0)                                                                  \
    S(int, secouru_nb10f, 0)                                                                   \
    /* colour step: load_pictures sets 17, detect_colour_step may set 16 (prep) */             \
    S(double, nbbitsround, 17.0)                                                               \
    S(int, nbbitsroundint, 17)                                                                 \
    /* colour statistics: count_colours (prep) */                                              \
    S(int, max1_id, -1)                                                                        \
    S(int, max1_nb, 0)                                                                         \
    S(int, max2_id, -1)                                                                        \
    S(int, max2_nb, 0)

#define TAVRIM_ARRAYS(A)                                                                        \
    /* timing tables: build_timing_tables (frontend) */                                        \
    A(int, paletteactive, [kTimingSize][kTimingSize]) /* [column][slot]; rows largeur+1, +2: start, length */ \
    A(int, paletteFinale, [kSlotArray])               /* slot -> register */                   \
    A(int, paletteactive_id, [kColumns][kVisibleList]) /* visible optimised slots, ended by -1 */ \
    A(int, paletteactive_idnb, [kVisibleCount])                                                \
    A(int, paletteactiveoverride, [kColumns][kSegments]) /* built, never read */               \
    A(int, paletteactiveoverride_deb, [kSlotArray])                                            \
    A(int, paletteactiveoverride_fin, [kSlotArray])                                            \
    /* pixel records: load_pictures (prep), except where named */                              \
    A(uint16_t, paletteOriginaleR, [kColumns][kLines])                                         \
    A(uint16_t, paletteOriginaleV, [kColumns][kLines])                                         \
    A(uint16_t, paletteOriginaleB, [kColumns][kLines])                                         \
    A(uint16_t, paletteOriginaleR2, [kColumns][kLines])                                        \
    A(uint16_t, paletteOriginaleV2, [kColumns][kLines])                                        \
    A(uint16_t, paletteOriginaleB2, [kColumns][kLines])                                        \
    /* columns 0..largeur-1; post_error_diffusion turns fields 0..2 into its running targets */ \
    A(int, paletteOriginale, [kColumns][kLines][kFields])                                      \
    /* post_error_diffusion: the undiffused targets, and the colours it shows */               \
    A(int, paletteOriginaleOld, [kColumns][kLines][kFields])                                   \
    A(int, paletteFloyd, [kColumns][kLines][kFields])                                          \
    /* columns 1..largeur; predither rewrites fields 1..6 */                                   \
    A(int, vecteurinit, [kColumns][kLines][kFields])                                           \
    /* predither's working values */                                                           \
    A(double, paletteOriginalePreDith, [kColumns][kLines][kFields])                            \
    /* colour statistics: count_colours (prep) */                                              \
    A(int, vecteur12bcount, [kCodes])                                                          \
    A(int, vecteur12bbligne, [kCodes])                                                         \
    A(int, vecteurglobalbest, [kFields]) /* elements 3, 6, 9: levels of the most frequent colour */ \
    /* first-pass palette table: fill_first_pass_lines (prep), each block's lines once it is done */ \
    A(int16_t, palette1ereOptimisation, [kColumns][kLines][kChannels][kRegisters]) /* 0..255 */     \
    /* block record: save_block_line (optimiser), for the first record, the walk's and */      \
    /* the refined one */                                                                      \
    A(SlotDistance, palettesaved, [kSavedColumns][kLines]) /* [x][y] */                        \
    A(int, vecteurfinalsaved, [kSegments][kLines][kFields]) /* [slot][y][1..12] */          \
    /* with --refine, refine_block_record (optimiser): each picture line's sum of squared */   \
    /* channel errors of the first-pass choice against vecteurinit, before and after */        \
    A(long long, refine_error_before, [kLines])                                                \
    A(long long, refine_error_after, [kLines])

#define TAVRIM_DECLARE_SCALAR(type, name, starting) extern type name;
#define TAVRIM_DECLARE_ARRAY(type, name, dimensions) extern type name dimensions;
TAVRIM_SCALARS(TAVRIM_DECLARE_SCALAR)
TAVRIM_ARRAYS(TAVRIM_DECLARE_ARRAY)
#undef TAVRIM_DECLARE_SCALAR
#undef TAVRIM_DECLARE_ARRAY

constexpr int kHighestQuality = 9;  // opt comes from a one-digit option
constexpr int kMostThreads = 256;   // highest --threads value
constexpr int kRecordFields = 12;   // record fields 1..12: colours in 1..6, the global index in 12

// ---------------------------------------------------------------- spans and blocks
// Slot s shows over columns span_first(s) .. span_end(s) - 1 (rows largeur+1, +2).
inline int span_first(int s) { return paletteactive[largeur + 1][s]; }
inline int span_end(int s) { return paletteactive[largeur + 1][s] + paletteactive[largeur + 2][s]; }

constexpr int kMostBlockLines = 6;  // the tallest block shape (--blockoflines=6)
// Lines of every block: hhh_minus .. hhh_maxus around its reference line.
inline int block_lines() { return hhh_maxus - hhh_minus + 1; }
// Reference line of block n (from 0); reference lines run while below
// hauteurfinale + hauteursegment, so the last block may reach past the picture.
inline int reference_line(int n) { return hauteurdebut + n * hauteursegment; }
int block_count();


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
// Allocation-failure report naming the buffer; ends the process with exit code 1.
[[noreturn]] void allocation_failure(int line, const char* buffer);
// Milliseconds of a monotonic clock since its first reading (1000 ticks per
// second): the one clock of every timer and of the report.
int clock_ms();
// Seconds since `start`.
double seconds_since_start();
// Takes `finish` and sets `duration` from it.
void refresh_duration();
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
void derived_name(char* out, const char* folder, const char* prefix, const char* suffix);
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
// Its state lives in the current OptimiserState.
void tavrim_srand(unsigned seed_value);
int tavrim_rand();
// Makes `count` draws in a row; odd[i] tells whether draw i is odd.
void tavrim_rand_odd(int count, bool* odd);
