// Display modes and the palette timing tables: for every pixel column, which palette
// slots the display routine shows there.
#include <algorithm>
#include <cstring>

#include "frontend.h"

// Never called by the encoder; kept so that each record describes its routine.
static int xinc0(int x) { return x == 15 || x == 31 || x == 37 ? 100 : 4; }

const ModeRecord modes[kModeCount] = {
    {0, 54, 0, xinc0, 320, 200},
    {1, 80, 0, xinc0, 320, 200},
    {2, 48, 0, xinc0, 320, 200},
    {3, 48, 0, xinc0, 416, 229},
    {0, 0, 0, xinc0, 320, 20},  // layout 0 without palette words
};

namespace {

constexpr int kRightEdge = 1 << 20;  // a range that runs to the last column
constexpr int kStep = 4;             // columns between two registers' changes
constexpr int kMaxGroups = 7;

// Slots first_slot + k (k = 0 .. count-1) sit on register first_register + k and
// show from max(1, from + s + from_step*k) to min(W, to + s + 4k); from_step is 0
// for ranges that open at the left edge.
struct SlotGroup {
    int first_slot, count, first_register;
    int from, from_step, to;
};

struct Layout {
    int limit;          // chosen slots per line
    bool shifted;       // follows shiftpixels
    bool fixed_slots;   // slots 0 and 1 show over the whole line
    int group_count;
    SlotGroup groups[kMaxGroups];
};

const Layout kLayouts[] = {
    {54, false, true, 4,
     {{2, 14, 2, 1, 0, 29}, {16, 14, 2, 30, kStep, 153}, {30, 14, 2, 154, kStep, 217},
      {44, 12, 2, 218, kStep, kRightEdge}}},
    {80, true, false, 5,
     {{2, 16, 0, 1, 0, 31}, {18, 16, 0, 32, kStep, 103}, {34, 16, 0, 104, kStep, 175},
      {50, 16, 0, 176, kStep, 247}, {66, 16, 0, 248, kStep, kRightEdge}}},
    {48, true, false, 7,
     {{2, 1, 0, 2, 0, 57},  // one column later than the rest of its group
      {3, 7, 1, 1, 0, 61}, {10, 8, 8, 1, 0, 101}, {18, 8, 0, 58, kStep, 217},
      {26, 8, 8, 102, kStep, 257}, {34, 8, 0, 218, kStep, kRightEdge},
      {42, 8, 8, 258, kStep, kRightEdge}}},
    {48, true, false, 6,
     {{2, 8, 0, 1, 0, 104}, {10, 8, 8, 1, 0, 144}, {18, 8, 0, 105, kStep, 268},
      {26, 8, 8, 145, kStep, 308}, {34, 8, 0, 269, kStep, 364},
      {42, 8, 8, 309, kStep, kRightEdge}}},
};

// A rebuild (the tests build every mode in one process) starts from clean tables.
void clear_tables(Timing& tim) {
    std::memset(tim.paletteactive, 0, sizeof tim.paletteactive);
    std::memset(tim.paletteFinale, 0, sizeof tim.paletteFinale);
    std::memset(tim.paletteactive_id, 0, sizeof tim.paletteactive_id);
    std::memset(tim.paletteactive_idnb, 0, sizeof tim.paletteactive_idnb);
}

void show(Timing& tim, int slot, int from, int to) {
    for (int x = from; x <= to; ++x) tim.paletteactive[x][slot] = 1;
}

void fill_visibility(const Settings& cfg, Timing& tim, const Layout& layout) {
    const int s = layout.shifted ? cfg.shiftpixels : 0;
    const int whole_line = tim.limit + 2;
    show(tim, whole_line, 1, tim.largeur);
    if (layout.fixed_slots) {
        show(tim, 0, 1, tim.largeur);
        show(tim, 1, 1, tim.largeur);
    }
    for (int g = 0; g < layout.group_count; ++g) {
        const SlotGroup& group = layout.groups[g];
        for (int k = 0; k < group.count; ++k) {
            const int slot = group.first_slot + k;
            tim.paletteFinale[slot] = group.first_register + k;
            show(tim, slot, std::max(1, group.from + s + group.from_step * k),
                 std::min(tim.largeur, group.to + s + kStep * k));
        }
    }
}

// Rows largeur+1 and largeur+2: start and length of the run that begins at the
// slot's lowest visible column.
void fill_summary_rows(Timing& tim) {
    int* starts = tim.paletteactive[tim.largeur + 1];
    int* lengths = tim.paletteactive[tim.largeur + 2];
    for (int slot = 0; slot <= tim.limit + 2; ++slot) {
        starts[slot] = -1;
        lengths[slot] = 0;
        for (int x = 1; x <= tim.largeur; ++x) {
            if (tim.paletteactive[x][slot] == 1 && starts[slot] == -1) starts[slot] = x;
            if (tim.paletteactive[x][slot] == 0 && starts[slot] != -1) {
                lengths[slot] = x - starts[slot];
                break;
            }
        }
        if (starts[slot] != -1 && lengths[slot] == 0) lengths[slot] = tim.largeur + 1 - starts[slot];
    }
}

void fill_visible_lists(Timing& tim) {
    for (int x = 1; x <= tim.largeur; ++x) {
        int n = 0;
        for (int slot = tim.debutlimit; slot <= tim.limit + 1; ++slot)
            if (tim.paletteactive[x][slot] == 1) tim.paletteactive_id[x][n++] = slot;
        tim.paletteactive_id[x][n] = -1;
        tim.paletteactive_idnb[x] = n;
    }
}

}  // namespace

void build_timing_tables(const Settings& cfg, Timing& tim) {
    const Layout& layout = kLayouts[cfg.mode->id];
    // A run's Timing comes zeroed: clearing its tables would only fault in their
    // megabyte of pages. One built before (its width set) is cleared.
    if (tim.largeur != 0) clear_tables(tim);
    tim.debutlimit = 2;
    tim.largeur = cfg.mode->width;
    tim.limit = layout.limit;
    fill_visibility(cfg, tim, layout);
    fill_summary_rows(tim);
    fill_visible_lists(tim);
}
