// Self-extracting Atari programs: the 68000 stub that unpacks a C3 stream in place
// when TOS starts it, the checks a program must pass first, and the patching of the
// stub for the stream in co.
#pragma once
#include <cstdint>

// Why sto[0..unclen) cannot become a self-extracting program, or nullptr when it can.
const char* sfx_refusal();
// True when the program in sto carries a symbol table.
bool has_symbols();
// Removes the symbol table from the program in sto, sets its header's symbol length to 0, updates unclen.
// (For a program that sfx_refusal() accepts; the freed bytes are cleared.)
void strip_symbols();
// Patches sfxp for the C3 stream in co/clen/unclen, clears co after the stream, sets upos = file length.
void maksfx();
// The length of the self-extracting program maksfx made (sfxp, cmhead, then co up
// to the end): the value it left in upos.
uint32_t sfx_file_length();
extern unsigned char sfxp[258];
// Where maksfx writes its five 24-bit values in sfxp (the low three bytes of a
// longword): the header's data and BSS lengths, and the immediates of the stub's
// first instructions (end of the data segment, end of the moved stream, longwords
// to move); sfx_stub.s names the same places.
constexpr uint32_t stub_data_length_field = 7;
constexpr uint32_t stub_bss_length_field = 11;
constexpr uint32_t stub_data_end_field = 0x25;
constexpr uint32_t stub_moved_end_field = 0x2D;
constexpr uint32_t stub_longwords_field = 0x35;
// Memory above the base page, text + data + BSS from the program headers: of the
// self-extracting program that maksfx patched, and of the program in sto.
uint32_t sfx_memory();
uint32_t program_memory();

// The parts of maksfx, for checking its figures: L (the data segment: packed-file
// header plus stream, a multiple of 4) and the three lower bounds of the distance G
// by which the stub moves the stream up (Gd the original rule, Gt from the stream's
// tokens, Gb from the program's text, data and BSS). sfx_gap() = max(0, Gd, Gt, Gb).
uint32_t sfx_data_length();
int64_t sfx_gap_original();
int64_t sfx_gap_stream();
int64_t sfx_gap_bss();
int64_t sfx_gap();
// maksfx with the distance g in place of sfx_gap().
void maksfx_with_gap(int64_t g);
