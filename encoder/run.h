// The state of one run of the encoder, in parts named after the stage that writes
// them. A stage receives what it reads as const& and what it writes as &, so a
// signature shows where the data goes; two runs share nothing and can go on at once
// in one process.
//
//   part         written by                           read by
//   Settings     read_options (frontend)              every stage
//   Tuning       read_options (frontend)              the optimiser, the cost model, the report
//   Targets      read_pictures, load_pictures,        the optimiser, the cost model, the work
//                predither, detect_colour_step         after the blocks, output
//                (prep); post_error_diffusion turns
//                fields 0..2 into its running targets
//   Timing       build_timing_tables (frontend)       every stage after it
//   Blocks       setup_line_blocks (frontend)         the line loop, the optimiser, output
//   ColourStats  count_colours (prep)                 the optimiser
//   Record       the optimiser, each block its own    the work after the blocks, output
//                lines (save_block_line)
//   Diffusion    fill_first_pass_lines and            output
//                post_error_diffusion_lines, beside
//                the line loop as its blocks end
//   Report       the run driver                       the run report
//
// Arrays keep the working dimensions of tavrim.h and start at zero: loops that read
// past the picture read zeros. The large parts live on the heap (make_zeroed), so
// only the pages a run touches cost memory.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "tavrim.h"

struct Settings {
    const ModeRecord* mode = &modes[0];  // the selected record
    int opt = 3;
    int dither = 0;
    int errordiffusion = 1;
    int pixpal = 1;
    int ispreview = 0;
    int shiftpixels = 0;
    int ligneX3 = 1;
    int verbose = 0;
    const char* arg = nullptr;     // input file name
    const char* outdir = nullptr;  // --outdir=: folder of every output, null: the input's
    unsigned seed = 42;         // seed option, converted to unsigned 32 bits
    int refine = 0;             // --refine=: 0 none, 1 or 2 (refine_block_record)
    int prg = 0;                // --prg=: 0 none, 1 viewer of base.TVR, 2 of Fbase.TVR
    int threads = 1;            // pictures' parts worked on at once; the files never depend on it
    int fit = 0;                // --fit=: a Fit of frontend.h, 0 none
    int batch = 0;              // --batch: index in argv of its first picture, 0 without (arg is then null)
    bool progress = false;      // the line loop shows its progress line: the program's one-picture runs on a terminal
};

// The annealing constants read_options derives from the quality and the dithering.
struct Tuning {
    int nb_loop_fast_init = 0;
    int dithoutA = 0;
    int dithoutB = 0;
    int power_temperature = 0;
    double power_temperature_mini = 0;
    double power_quality = 0;
};

// The picture's working records: the input's lines and channels, the targets the
// optimiser matches and the colour step.
struct Targets {
    int height = 0;      // picture lines 1..height (read_pictures)
    int bis_method = 0;  // 1 when the companion picture was read (read_pictures)
    double nbbitsround = 17.0;  // colour step: load_pictures sets 17, detect_colour_step may set 16
    int nbbitsroundint = 17;
    // The pictures' channels, bytes as the BMP files hold them.
    uint8_t paletteOriginaleR[kColumns][kLines];
    uint8_t paletteOriginaleV[kColumns][kLines];
    uint8_t paletteOriginaleB[kColumns][kLines];
    uint8_t paletteOriginaleR2[kColumns][kLines];
    uint8_t paletteOriginaleV2[kColumns][kLines];
    uint8_t paletteOriginaleB2[kColumns][kLines];
    // The pixel records in 16 bits, half the pages of 32: they hold the picture's
    // values 0..255, and the running targets of the post error diffusion stay within
    // a few hundred of them (an error is passed on only while every channel is near
    // its register's colour). Columns 0..largeur-1; post_error_diffusion turns fields
    // 0..2 into its running targets.
    int16_t paletteOriginale[kColumns][kLines][kFields];
    // columns 1..largeur; predither rewrites fields 1..6
    int16_t vecteurinit[kColumns][kLines][kFields];
    // predither's working values
    double paletteOriginalePreDith[kColumns][kLines][kFields];
};

// The palette timing tables of the selected mode and shift.
struct Timing {
    int largeur = 0;
    int debutlimit = 2;
    int limit = 0;
    int paletteactive[kTimingSize][kTimingSize];  // [column][slot]; rows largeur+1, +2: start, length
    int paletteFinale[kSlotArray];                // slot -> register
    int paletteactive_id[kColumns][kVisibleList]; // visible optimised slots, ended by -1
    int paletteactive_idnb[kVisibleCount];

    // Slot s shows over columns span_first(s) .. span_end(s) - 1 (rows largeur+1, +2).
    int span_first(int s) const { return paletteactive[largeur + 1][s]; }
    int span_end(int s) const { return paletteactive[largeur + 1][s] + paletteactive[largeur + 2][s]; }
    // Segment limit + 2: the whole line, whose list is the block's global list.
    int global_segment() const { return limit + 2; }
};

// The line blocks: consecutive lines around a reference line that share a palette set.
struct Blocks {
    int hauteurdebut = 1;
    int hhh_minus = 0;
    int hhh_maxus = 0;
    int hauteursegment = 1;
    int hauteurfinale = 0;

    // Lines of every block: hhh_minus .. hhh_maxus around its reference line.
    int lines() const { return hhh_maxus - hhh_minus + 1; }
    // Reference line of block n (from 0); reference lines run while below
    // hauteurfinale + hauteursegment, so the last block may reach past the picture.
    int reference_line(int n) const { return hauteurdebut + n * hauteursegment; }
    int count() const {
        int blocks = 0;
        while (reference_line(blocks) < hauteurfinale + hauteursegment) ++blocks;
        return blocks;
    }
};

struct ColourStats {
    int max1_id = -1;
    int max1_nb = 0;
    int max2_id = -1;
    int max2_nb = 0;
    int vecteur12bcount[kCodes];
    int vecteur12bbligne[kCodes];
    int vecteurglobalbest[kFields];  // elements 3, 6, 9: levels of the most frequent colour
};

struct SlotDistance {
    int segment;
    int distance;
};

// The block record: the first record, the walk's and the refined one, each block
// writing only its own lines.
struct Record {
    // [y][x]: line by line, so that workers saving the lines of neighbouring blocks
    // at once do not write the same cache lines.
    SlotDistance palettesaved[kLines][kSavedColumns];
    int vecteurfinalsaved[kSegments][kLines][kFields]; // [slot][y][1..12]
    // with --refine, refine_block_record: each picture line's sum of squared channel
    // errors of the first-pass choice against vecteurinit, before and after
    long long refine_error_before[kLines];
    long long refine_error_after[kLines];
};

// What the output stage writes from, once the blocks are done.
struct Diffusion {
    // The first-pass palette table, 0..255, line by line: the workers that fill the
    // lines of their blocks at once write pages of their own.
    uint8_t palette1ereOptimisation[kLines][kColumns][kChannels][kRegisters];
    // post_error_diffusion's tables, line by line as it goes: the undiffused targets,
    // the picture's bytes taken before any error reaches their line, and the colours
    // it shows, 0..255, with their register in field 3. In bytes, so that the run
    // touches as few pages as it can.
    uint8_t paletteOriginaleOld[kLines][kColumns][kFields];  // [y][x]
    uint8_t paletteFloyd[kLines][kColumns][kFields];         // [y][x]
};

constexpr int kTimers = 11;

// The run report's figures. The timers are the sums of the blocks' (timer1..5 in
// clock ticks, the others in seconds; nothing adds to timer11); secouru_nb and
// secouru_nb0 count the blocks' improving moves, the other eight counters are never
// written and print 0.
struct Report {
    int start = 0;  // clock_ms at the start of the run
    int finish = 0;
    double duration = 0;
    double timer[kTimers] = {};
    double bestdistancemoyenneall = 0;
    int secouru_nb = 0;
    int secouru_nb0 = 0;
    int secouru_nb1 = 0;
    int secouru_nb2_9 = 0;
    int secouru_nb10 = 0;
    int secouru_nbf = 0;
    int secouru_nb0f = 0;
    int secouru_nb1f = 0;
    int secouru_nb2_9f = 0;
    int secouru_nb10f = 0;
};

// The standard-output lines of one piece of work (a run, a block, a range of
// lines): printed straight away, or kept in `kept` when several pieces run at once
// and their lines must come out in order.
struct Lines {
    std::string* kept = nullptr;
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void puts(const char* line);
    void write(const std::string& text);
    // The colour count that the block before (in block order) left behind, which the
    // pair builder's first lines show: only the writer of the kept texts knows it, so
    // a kept text holds kLeftCountMark in its place. Where nothing is kept, `own`
    // (what the state's previous block left) is printed as it is.
    std::string left_count_text(int own) const;
};
constexpr char kLeftCountMark = '\x01';

// The error lines of one run (or of one call of the library), in the program's own
// words, each ending in a newline, in the order they came: the stages add them
// here instead of printing them. They are kept in `text` for whoever takes them,
// the library's caller for one; the program sets `show`, which gets each line as it
// comes and prints it on the standard error, so that it falls in its place between
// the run's standard-output lines.
struct Errors {
    const char* program = "tavrim";  // the name most lines begin with
    std::string text;
    std::function<void(const std::string& lines)> show;

    // Lines as they are: the help text, or lines another record kept.
    void add(const std::string& lines);
    // One line or more formed by the format, which ends them with their newlines.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "program: file: message". Returns the exit code 1.
    int about(const char* file, const char* message);
    // "name: " and the system's text of `error` (an errno value taken right where
    // the call failed), as perror prints it. Returns the exit code 1.
    int system(const char* name, int error);
    // The lines kept so far, which the record no longer holds.
    std::string take();
};
// The system's text of an errno value (strerror's), safe to ask from any thread.
std::string system_error_text(int error);

// A heap object of a trivially destructible part, its bytes zero as a fresh
// process's .bss, so that untouched pages cost no memory.
struct FreeBytes {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Zeroed = std::unique_ptr<T, FreeBytes>;
template <typename T>
Zeroed<T> make_zeroed() {
    static_assert(std::is_trivially_destructible_v<T>);
    void* bytes = std::calloc(1, sizeof(T));
    if (!bytes) throw std::bad_alloc();
    return Zeroed<T>(new (bytes) T);
}

// Everything a run reads and writes, owned in one place.
struct Run {
    Settings settings;
    Tuning tuning;
    Zeroed<Targets> targets = make_zeroed<Targets>();
    Zeroed<Timing> timing = make_zeroed<Timing>();
    Blocks blocks;
    Zeroed<ColourStats> stats = make_zeroed<ColourStats>();
    Zeroed<Record> record = make_zeroed<Record>();
    Zeroed<Diffusion> diffusion = make_zeroed<Diffusion>();
    Report report;
    Lines lines;
    Errors errors;
};
