// Running a self-extracting program on the emulated 68000 against its program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "atari.h"

uint32_t be32(const std::vector<uint8_t>& b, size_t at);
// What a run did, in words.
std::string describe(const RunResult& r);
// Runs the program itself and then its .SFX; returns what the .SFX did differently
// (empty when nothing), and the exit code of the .SFX run in *exit_code.
std::string sfx_fault(const std::vector<uint8_t>& sfx, const std::vector<uint8_t>& prg, int* exit_code);
