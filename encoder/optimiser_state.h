// Working state of the scanline palette optimiser for one block of lines, and what
// a block reads of its run.
//
// Everything the candidate builders, the distance kernels, annealVek and the local
// exploration share for a block lives in OptimiserState, under the names the
// routines use, so that a block's result depends only on the pictures, the run
// parameters and the colour statistics (BlockInputs). Each worker of the line loop
// has a state of its own, which the routines receive as `OptimiserState& o`. The
// line loop sets hhhh and hhh3 and reseeds the generator before every block.
// It sits beside run.h because two subsystems work on it: the optimiser
// (optimiser/) calls the cost model (cost/), and both include this header.
#pragma once

#include <cstdint>

#include "cost/kernels.h"
#include "run.h"

constexpr int kFirstIterations = 1;  // nbiteration_moindrescarres of a state before its first block
constexpr int kBlockLines = 8;         // lines of a block held by the phase-cost table
constexpr int kEvalLines = 16;         // per-pixel evaluation arrays [16][512]
// Blocks have at most kMostBlockLines lines: both tables hold more than a block needs.
static_assert(kMostBlockLines <= kBlockLines && kBlockLines <= kEvalLines);
constexpr int kEvalColumns = 512;
constexpr int kVisibleSlots = kVisibleList - 1;  // most optimised slots visible at a column
constexpr int kKeySlotBits = 7;                  // low bits of a slot key: the slot
constexpr int kCandidateCap = 4000;    // one-palette lists stop growing here
constexpr int kPairCap = 2000;         // pair lists stop growing here in steps 6 to 8
constexpr int kMostCount = UINT8_MAX;  // unik_colors_freq's counts stop here
constexpr int kPairEntries = 50000;    // tab_colors_unique rows
constexpr int kPairMapCells = 1 << 13; // cells of a pair-code map: three times the longest list
static_assert(kPairMapCells >= 3 * kMostBlockLines * (kColumns + 2) && kPairMapCells >= 3 * kPairCap);
// The one-palette lists' entry numbers fit 16 bits.
static_assert(kCandidateCap <= INT16_MAX);
constexpr int kMissingReportCells = 1 << 15;  // above twice the 2000 x 7 neighbours a segment may try
constexpr int kNoRecord = 999999999;   // bestdistancemoyenne of a block without a record
constexpr int kFarDistance = 99999999; // start of a running minimum
constexpr int kRefineRounds = 20;      // most rounds of a refinement series, most sweeps
                                       // of a series of sweeps, most exchange passes
// Totals of one series of sweeps: per sweep the pixels' choice before it, its own
// total and a series of rounds.
constexpr int kSweepTrail = kRefineRounds * (2 + kRefineRounds);
// Totals a refinement can record: the start, one series of rounds and one of
// sweeps, and per exchange pass the pixels' choice before it, its own total, a
// series of rounds and one of sweeps.
constexpr int kRefineTrail = 1 + kRefineRounds + kSweepTrail + kRefineRounds * (2 + kRefineRounds + kSweepTrail);

struct CodeIndex {
    int code;
    int index;  // global index
};

// A cell of a pair-code map: it holds `code` only while `stamp` is its map's
// current one; index 0 marks a code taken back.
struct PairCodeCell {
    int stamp;
    int code;
    int index;
};

// The parts of its run that a block reads, the start of the run's clock, and the
// cost model's kernels (those of the processor; a test may set either table).
struct BlockInputs {
    const Settings& cfg;
    const Tuning& tune;
    const Targets& tgt;
    const Timing& tim;
    const Blocks& blk;
    const ColourStats& stats;
    int start;
    const Kernels* kernels = &run_kernels();
};

struct OptimiserState {
    Rand rand;
    // What the block prints: kept by the line loop, which writes the blocks' lines in order.
    Lines lines;

    // block counters
    int hhhh = 0;
    int hhh2 = 0;
    int hhh3 = 0;
    int hhh4 = 0;

    // candidate lists
    int unik_colors_global_id[kSegments][kCodes];
    int unik_colors_segment_nb[kSlotArray];
    int unik_colors_id_segmenttotal[kSegments][kCodes];
    // Counts up to kMostCount, where they stay: every reader asks only whether a code
    // was counted, and a byte a count is a quarter of the pages of an int to fault in
    // when a worker's state is first cleared.
    uint8_t unik_colors_freq[kSegments][kCodes];
    // The last entry of each code in the global list, 0 where it has none: the other
    // lists find their entries' global index here. Only the global list's row of the
    // segments' entry numbers is ever read, so it is the only one kept.
    int16_t unik_colors_segment_id[kCodes];
    CodeIndex tab_colors_unique[kSegments][kPairEntries];
    // First entry holding each pair code: [0] in the global list, [1] in the
    // segment being built (the global list uses [0] while it is built itself).
    PairCodeCell pair_first[2][kPairMapCells];
    int pair_map_stamp[2];
    int colors_unique_nb = 0;
    // What the one-palette builder wrote since its last clear, so that the next
    // block resets only that: whether it wrote its counts yet, the highest entry of
    // each segment and every (segment, code) it counted, as s * kCodes + code.
    bool counts_written = false;
    int unik_colors_written[kSegments];
    int counted_nb = 0;
    int counted[kSegments * kCodes];
    // Pair codes already reported missing from the global list for the segment
    // being extended (open addressing, code + 1, 0 = free), and the cells in use.
    int missing_reported[kMissingReportCells];
    int missing_reported_cell[kMissingReportCells];
    int missing_reported_nb = 0;

    // palette under evaluation
    int vecteurfinal[kSegments][kFields];
    int vecteurfinalold[kSegments][kFields];
    int vecteurfinal12[kSlotArray];
    int vecteurfinaltmp[kSlotArray];

    // per-pixel evaluation, [block line][column]
    int bestdist_i2[kEvalLines][kEvalColumns];
    int paletteres02[kEvalLines][kEvalColumns];
    int paletteres12[kEvalLines][kEvalColumns];
    int palettecurr02[kEvalLines][kEvalColumns];
    int palettecurr12[kEvalLines][kEvalColumns];
    // hl2_cell_of of each slot's working candidate (vecteurfinal12 / 2), kept
    // beside vecteurfinal12 during the exploration.
    int working_cell[kSlotArray];
    // During the exploration, each pixel's costs of its visible slots as keys
    // (cost << kKeySlotBits | slot) in paletteactive_id order, for the candidates of
    // the current choice (a trial move changes them only when it stays): column x
    // of a block line has kVisibleSlots lanes from x * kVisibleSlots. And each
    // slot's lane in its columns' keys.
    int visible_keys[kBlockLines][kEvalColumns * kVisibleSlots];
    uint8_t visible_lane[kSlotArray][kEvalColumns];

    // totals, 64-bit: a block of pair distances can exceed 32 bits
    long long distancemoyenne = 0;
    long long distancemoyennea = 0;
    long long bestdistancemoyenne = 0;

    // search control
    int nbtry_init = 0;
    int nbiteration_moindrescarres = kFirstIterations;
    int nbiteration_moindrescarres2 = 0;
    int nb_loop_fast = 200;
    int nb_loop_fast_init2 = 0;
    double temperature_ratio = 0;
    double temperaturedec = 0;
    double exploration_local_todo = 0;

    // refinement of the block record (--refine), which works on paletteres02 /
    // paletteres12 and vecteurfinal: the block's targets by [block line][column],
    // the slots' colours on the 0..255 scale and when they changed, each colour's
    // saving while one slot is re-chosen and the codes whose saving is not zero,
    // the global entry of each code, and the block's true totals, one per step
    // that lowered them; beside each pixel's nearest slot, the distance of the
    // next nearest visible one, which the sweeps and the exchanges read
    int refine_target[kBlockLines][kEvalColumns][3];
    int refine_second[kBlockLines][kEvalColumns];
    int refine_rgb[kSlotArray][3];
    int refine_stamp = 0;               // counts colour changes
    int refine_changed[kSlotArray];     // stamp of each slot's last colour change
    int refine_tried[kSlotArray];       // stamp when a sweep last tried the slot
    long long refine_gain[kCodes];
    int refine_touched[kCodes];
    int refine_touched_nb = 0;
    int refine_entry_of_code[kCodes];
    long long refine_trail[kRefineTrail];
    int refine_trail_nb = 0;

    // What the block's routines report: the timers
    // add up here over every block of the state, the rescue counters over one block
    // (the run driver zeroes them before each), and `duration` is the block's own
    // reading of the seconds since start, which its verbose lines print.
    double duration = 0;
    double timer[kTimers] = {};
    int secouru_nb = 0;
    int secouru_nb0 = 0;

    // Phase-cost table [block line][row][column]: the cost of a global entry at
    // column x in that pixel's own dither phase (the other phase is never read), so
    // that a move reads consecutive columns. Entries whose costs are alike share a
    // row: entry n's row starts hl2_cell_of[n] cells into its block line. Sized by
    // the block: hl2_rows rows per line, hl2_columns cells per row.
    int* distance_precalcHL2 = nullptr;
    int hl2_rows = 0;
    int hl2_columns = 0;
    int hl2_cell_of[kCandidateCap + 1];

    int* hl2_line(int line) { return distance_precalcHL2 + static_cast<long>(line) * hl2_rows * hl2_columns; }
    int* hl2_table_row(int line, int row) { return hl2_line(line) + row * hl2_columns; }
    int* hl2_row(int line, int n) { return hl2_line(line) + hl2_cell_of[n]; }
    int& hl2(int line, int n, int x) { return hl2_row(line, n)[x]; }
};

// Picture line of block line l of the block around o.hhhh.
inline int block_picture_line(const Blocks& blk, const OptimiserState& o, int l) { return o.hhhh + blk.hhh_minus + l; }
