// The test programs of the self-extracting program tests, on both emulators.
#pragma once

#include "test_program.h"

TestProgram bare();            // no data, no BSS, nothing to relocate
TestProgram relocations();     // fixups near and far apart, pointers into every section
TestProgram large();           // 300 KB whose unpacking output leads the stream most inside
TestProgram incompressible();  // its stream is longer than the program
TestProgram symbols();         // a symbol table where the BSS starts in memory
TestProgram big_bss();         // a BSS of 256 KiB
// Short text and data, a BSS of bss bytes (at least 4) with a pointer to its last longword.
TestProgram with_bss(uint32_t bss);

struct ProgramCase {
    const char* name;
    TestProgram (*build)();
};
constexpr int kProgramCount = 6;
extern const ProgramCase kPrograms[kProgramCount];
