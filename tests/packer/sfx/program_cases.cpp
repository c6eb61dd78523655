// The test programs that the self-extracting programs are made of, each standing for
// a way the stub can go wrong.
#include "program_cases.h"

TestProgram bare() { return TestProgram(); }  // no data, no BSS, nothing to relocate

// Fixups 4, 254, 256, 508 and 1000 bytes apart (the last ones need the 254-byte skips),
// pointers into text, data and both ends of the BSS.
TestProgram relocations() {
    TestProgram p;
    p.add_pointer(Section::Text, Section::Data, 0);
    for (uint32_t gap : {4u, 254u, 256u, 508u, 1000u}) {
        p.add_text(repeated_text(gap - 4));
        p.add_pointer(Section::Text, Section::Text, gap);
    }
    p.add_data(repeated_text(1500));
    p.add_pointer(Section::Data, Section::Bss, 0);
    p.add_pointer(Section::Data, Section::Bss, 2996);
    p.add_pointer(Section::Data, Section::Text, 0);
    p.set_bss(3000);
    return p;
}

// 100 KB of well-packed text then 200 KB that do not pack: the output leads the stream
// most after the text, 1500 bytes more than at the end. The pointers sit together so
// that the relocation table, which packs well, stays short; the BSS is small. So under
// the original G only this lead goes wrong.
TestProgram large() {
    TestProgram p;
    for (uint32_t i = 0; i < 8; ++i) p.add_pointer(Section::Text, i % 2 ? Section::Bss : Section::Data, i * 1000);
    p.add_text(repeated_text(100000));
    p.add_data(incompressible_bytes(200000, 5));
    p.set_bss(512);
    return p;
}

// Text and data that do not pack: the stream is longer than the program.
TestProgram incompressible() {
    TestProgram p;
    p.add_text(incompressible_bytes(60000, 11));
    p.add_pointer(Section::Text, Section::Data, 4);
    p.add_data(incompressible_bytes(60000, 12));
    p.add_pointer(Section::Data, Section::Text, 2);
    p.set_bss(64);
    return p;
}

// A symbol table lies where the BSS starts once the program is in memory.
TestProgram symbols() {
    TestProgram p = relocations();
    p.set_symbols(random_bytes(14 * 100, 3));
    p.set_bss(200);
    return p;
}

TestProgram with_bss(uint32_t bss) {
    TestProgram p;
    p.add_text(repeated_text(300));
    p.add_pointer(Section::Text, Section::Bss, bss - 4);
    p.add_data(repeated_text(200));
    p.set_bss(bss);
    return p;
}

// A BSS of 256 KiB, far beyond the running copy of the unpacker under the original G.
TestProgram big_bss() { return with_bss(256 * 1024); }

const ProgramCase kPrograms[kProgramCount] = {
    {"bare", bare},       {"relocations", relocations}, {"large", large},
    {"incompressible", incompressible}, {"symbols", symbols}, {"big BSS", big_bss},
};
