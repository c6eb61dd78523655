// Line blocks: consecutive lines around a reference line that share one palette set.
#include <cstdio>

#include "frontend.h"

namespace {

struct BlockShape {
    int first_reference, minus, maxus, lines;
};

// By ligneX3 0..9; the values without a shape of their own take that of 1.
const BlockShape kShapes[] = {
    {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 1, 2}, {2, -1, 1, 3}, {2, -1, 2, 4},
    {2, -2, 2, 5}, {3, -2, 3, 6}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1},
};
constexpr int kShapeCount = sizeof kShapes / sizeof kShapes[0];

// The highest line index that the last block touches. Reference lines run while
// c < hauteurfinale + hauteursegment, so the last block may reach past the picture.
int last_touched_line() {
    int c = hauteurdebut;
    while (c + hauteursegment < hauteurfinale + hauteursegment) c += hauteursegment;
    return c + hhh_maxus;
}

}  // namespace

int setup_line_blocks(const char* program) {
    std::fflush(stdout);
    const BlockShape& shape = kShapes[ligneX3 >= 0 && ligneX3 < kShapeCount ? ligneX3 : 1];
    hauteurdebut = shape.first_reference;
    hhh_minus = shape.minus;
    hhh_maxus = shape.maxus;
    hauteursegment = shape.lines;
    std::printf("ligneX3=%d hhh_minus=%d hhh_maxus=%d hauteursegment=%d \n", ligneX3, hhh_minus, hhh_maxus,
                hauteursegment);
    hauteurfinale = height;
    const int last = last_touched_line();
    if (last > kMaxLine) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "picture too tall for blocks of %d lines: its last block reaches line %d, above %d",
                      hauteursegment, last, kMaxLine);
        return file_error(program, arg, message);
    }
    return 0;
}
