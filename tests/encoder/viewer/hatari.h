// Atari programs run on an emulated STE: Hatari headless, without a TOS ROM (the
// program starts in user mode with its base page at 0x1000 and its text at 0x1100),
// 1 MiB, 50 Hz, the 320x200 display without borders.
#pragma once

#include <string>
#include <vector>

namespace hatari {

constexpr unsigned kTextStart = 0x1100;

bool installed();

// Runs `program` and saves display frame `frame` (counted from the start) as a 24-bit
// 320x200 BMP at `shot`; further debugger lines may be given. Returns what the
// emulator printed; empty `shot` when no frame was taken.
std::string take_frame(const std::string& dir, const std::string& program, const std::string& shot, int frame,
                       const std::string& debugger_lines = "");

struct KeyRun {
    bool shot;         // the frame before the key was taken
    bool ended;        // the emulator ended by itself after the key
    std::string log;   // what it printed
};
// Runs `program`, takes frame `frame` into `shot`, then presses the space bar and waits
// for the emulator to end.
KeyRun press_key(const std::string& dir, const std::string& program, const std::string& shot, int frame,
                 const std::string& debugger_lines);

// Pixels that differ between two 24-bit 320x200 BMPs (headers apart): their count,
// and a description of the first ones and of the columns they lie in.
struct Difference {
    long pixels;
    std::string where;
};
Difference compare_frames(const std::string& shot, const std::string& preview);

}  // namespace hatari
