// Process-wide state of the tavrim encoder.
//
// The encoder is procedural: its routines take no arguments and talk through the
// named, statically sized arrays and scalars declared here. Each array has one
// writer stage and is read-only afterwards unless its stage header says otherwise.
// The per-block working state of the optimiser is grouped in OptimiserState
// (optimiser_state.h) and reached through the pointer `st`.
#pragma once

#include <cstdint>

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
extern const ModeRecord* mode;  // the selected record

// ---------------------------------------------------------------- run parameters
extern int opt;
constexpr int kHighestQuality = 9;  // opt comes from a one-digit option
extern int dither;
extern int errordiffusion;
extern int pixpal;
extern int ispreview;
extern int shiftpixels;
extern int ligneX3;
extern int verbose;
extern int addcolors;
extern int dist_newcolor;
extern const char* arg;   // input file name
extern unsigned seed;     // seed option, converted to unsigned 32 bits
extern int nb_loop_fast_init;
extern int dithoutA;
extern int dithoutB;
extern int power_temperature;
extern double power_temperature_mini;
extern double power_quality;

// ---------------------------------------------------------------- picture input
extern int height;        // picture lines 1..height
extern int bis_method;    // 1 when the companion picture was read

// ---------------------------------------------------------------- timing tables
extern int largeur;
extern int debutlimit;
extern int limit;
extern int paletteactive[kTimingSize][kTimingSize];          // [column][slot]; rows largeur+1, +2: start, length
extern int paletteFinale[kSlotArray];                        // slot -> register
extern int paletteactive_id[kColumns][kVisibleList];         // visible optimised slots, ended by -1
extern int paletteactive_idnb[kVisibleCount];
extern int paletteactiveoverride[kColumns][kSegments];
extern int paletteactiveoverride_deb[kSlotArray];
extern int paletteactiveoverride_fin[kSlotArray];

// Slot s shows over columns span_first(s) .. span_end(s) - 1 (rows largeur+1, +2).
inline int span_first(int s) { return paletteactive[largeur + 1][s]; }
inline int span_end(int s) { return paletteactive[largeur + 1][s] + paletteactive[largeur + 2][s]; }

// ---------------------------------------------------------------- line blocks
extern int hauteurdebut;
extern int hhh_minus;
extern int hhh_maxus;
extern int hauteursegment;
extern int hauteurfinale;

constexpr int kMostBlockLines = 6;  // the tallest block shape (--blockoflines=6)
// Lines of every block: hhh_minus .. hhh_maxus around its reference line.
inline int block_lines() { return hhh_maxus - hhh_minus + 1; }
// Reference line of block n (from 0); reference lines run while below
// hauteurfinale + hauteursegment, so the last block may reach past the picture.
inline int reference_line(int n) { return hauteurdebut + n * hauteursegment; }
int block_count();

// ---------------------------------------------------------------- timing and report
extern int start;
extern int finish;
extern double duration;
extern double timer1, timer2, timer3, timer4, timer5, timer6;
extern double timer7, timer8, timer9, timer10, timer11;
extern double bestdistancemoyenneall;
extern int secouru_nb, secouru_nb0, secouru_nb1, secouru_nb2_9, secouru_nb10;
extern int secouru_nbf, secouru_nb0f, secouru_nb1f, secouru_nb2_9f, secouru_nb10f;

// ---------------------------------------------------------------- pixel records
extern uint16_t paletteOriginaleR[kColumns][kLines];
extern uint16_t paletteOriginaleV[kColumns][kLines];
extern uint16_t paletteOriginaleB[kColumns][kLines];
extern uint16_t paletteOriginaleR2[kColumns][kLines];
extern uint16_t paletteOriginaleV2[kColumns][kLines];
extern uint16_t paletteOriginaleB2[kColumns][kLines];
extern int paletteOriginale[kColumns][kLines][kFields];     // columns 0..largeur-1
extern int paletteOriginaleOld[kColumns][kLines][kFields];
extern int vecteurinit[kColumns][kLines][kFields];          // columns 1..largeur
extern int paletteFloyd[kColumns][kLines][kFields];
extern double paletteOriginalePreDith[kColumns][kLines][kFields];
extern double nbbitsround;
extern int nbbitsroundint;

// ---------------------------------------------------------------- colour statistics
extern int vecteur12bcount[kCodes];
extern int vecteur12bbyligne[kLevels][kLevels][kLevels][kLines];
extern int vecteur12bbligne[kCodes];
extern int max1_id, max1_nb, max2_id, max2_nb;
extern int vecteurglobalbest[kFields];                      // elements 3, 6, 9: levels of the most frequent colour
extern int palette1ereOptimisation[kColumns][kLines][kChannels][kRegisters];

// ---------------------------------------------------------------- block record
struct SlotDistance {
    int segment;
    int distance;
};
extern SlotDistance palettesaved[kSavedColumns][kLines];    // [x][y]
extern int vecteurfinalsaved[kSegments][kLines][kFields];   // [slot][y][1..12]
constexpr int kRecordFields = 12;  // record fields 1..12: colours in 1..6, the global index in 12

// ---------------------------------------------------------------- colour codes
// A colour code holds three levels 0..15: red in bits 8-11, green 4-7, blue 0-3
// (an Atari colour word has the same layout). A pair code adds a second colour
// code times 4096 (bits 12-23).
inline int code_of(int r, int g, int b) { return r * kLevels * kLevels + g * kLevels + b; }
// Level of channel c of a colour or pair code: 0..2 red, green, blue of the first
// colour, 3..5 of the second.
inline int code_level(int code, int c) { return (code >> (4 * (2 - c % 3) + 12 * (c / 3))) & (kLevels - 1); }
// The weighted square distance of two colours on the 0..255 scale.
inline int weighted_error(int dr, int dg, int db) { return 3 * dr * dr + 6 * dg * dg + db * db; }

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
// True when the standard error stream is a terminal that shows the progress line
// (a carriage return, then the sequence ESC [ K that erases to the end of the line).
bool progress_terminal();
// The encoder's own generator: values 0..32767, identical on every platform.
// Its state lives in the current OptimiserState.
void tavrim_srand(unsigned seed_value);
int tavrim_rand();
