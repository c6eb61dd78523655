// Self-extracting programs made through the packer core: the way the C3 and C4
// commands make them, and the way the original design did (its G, symbols kept) to show its faults.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "packer_state.h"

// Puts a file into sto as the commands do (unclen, OpenedF = name, the tail cleared).
void load_sto(const std::vector<uint8_t>& file, const std::string& name = "TEST.PRG");
// The .SFX bytes for a program that sfx_refusal() accepts; name goes into its header.
// pack is the C3 packer to use (pacc3, pacc3_best).
std::vector<uint8_t> make_sfx(const std::vector<uint8_t>& prg, const std::string& name = "TEST.PRG",
                              void (*pack)() = pacc3);
// The C4 .SFX of a program that sfx_refusal() accepts, as the c4 command makes it.
std::vector<uint8_t> make_sfx_c4(const std::vector<uint8_t>& prg, const std::string& name = "TEST.PRG");
std::vector<uint8_t> make_sfx_original(const std::vector<uint8_t>& prg);
