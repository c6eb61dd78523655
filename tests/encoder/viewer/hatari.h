// Atari programs run on an emulated STE (or plain ST): Hatari headless, without a TOS
// ROM (the program starts in user mode with its base page at 0x1000 and its text at
// 0x1100), 1 MiB, 50 Hz, the 320x200 display without borders.
#pragma once

#include <string>
#include <vector>

namespace hatari {

constexpr unsigned kTextStart = 0x1100;

bool installed();

enum class Machine { Ste, St, Ste4MiB };

// Runs `program` and saves the display frames from `frame` (counted from the start) on
// as 24-bit 320x200 BMPs, one per name in `shots`. Returns what the emulator printed;
// no file where no frame was taken. Several frames are taken at the emulator's own
// speed: running faster it shows only some of them.
std::string take_frames(const std::string& dir, const std::string& program, const std::vector<std::string>& shots,
                        int frame, Machine machine = Machine::Ste);

struct KeyRun {
    bool shot;         // the frame before the key was taken
    bool ended;        // the emulator ended by itself after the key
    std::string log;   // what it printed
};
// Runs `program`, takes frame `frame` into `shot`, then presses the space bar and waits
// for the emulator to end.
KeyRun press_key(const std::string& dir, const std::string& program, const std::string& shot, int frame,
                 const std::string& debugger_lines);

// Pixels of a frame taken on `machine` that differ from a preview (24-bit bottom-up
// BMPs, headers apart; a preview of fewer than 200 lines stands for its lines at the
// top and black below): their count, and a description of the first ones and of the
// columns they lie in. The emulator shows STE level L as 17 L and a plain ST's level l
// (the STE level without its lowest bit) as 34 l; the preview holds 17 L (a picture
// on the grid of 17, as the samples are).
struct Difference {
    long pixels;
    std::string where;
};
Difference compare_frames(const std::string& shot, const std::string& preview, Machine machine = Machine::Ste);

}  // namespace hatari
