// C4: a bit-oriented LZ method beside C2 and C3. Its stream mixes whole bytes
// (literals and the low bytes of offsets) with bytes of flag and number bits that
// are read eight at a time as they are needed; docs/c4-format.md gives the layout.
// The packed file is the header of the other methods with the method byte "4".
#pragma once

#include <cstdint>
#include <vector>

constexpr int method_c4 = 0x34;

// One token of a C4 stream: a literal run (offset 0) or a match, which repeats the
// offset of the match before it when `repeat` is set.
struct C4Token {
    std::uint32_t length;
    std::uint32_t offset;
    bool repeat;
};

// The limits of the format: numbers are Elias-gamma codes of 1 .. 65536.
constexpr std::uint32_t c4_min_match = 2;
constexpr std::uint32_t c4_longest_match = 65536;
constexpr std::uint32_t c4_longest_run = 65536;
constexpr std::uint32_t c4_farthest = 65535u * 256;  // offsets 1 .. this

// Writes the tokens, the last a literal run, as the stream in co, sets clen and fills
// the header.
void write_c4(const std::vector<C4Token>& tokens);
// Packs sto[0 .. unclen) into co / clen with the parse of c4_parse.cpp.
void pacc4();
// The c4 command's packing of sto[0 .. unclen) into co / clen and cmhead: the C4
// stream, or the C3 --best one when that is shorter (the method byte tells which).
// C3 --best is only searched for when the C4 stream is longer than 7/8 of the
// described C3 scan's stream; the choice depends on stream lengths alone.
void pacc4_or_c3();
// After pacc4_or_c3: the length of the C4 stream it made, kept or not.
std::uint32_t c4_candidate_length();
// Decodes the C4 stream co[0 .. clen) into unp, expecting unclen bytes; returns what
// is wrong with it, or nullptr. Sets c4_lead as well.
const char* depack_c4();
// After depack_c4: the largest number of bytes by which the output ran ahead of the
// stream bytes read, when both are counted from their starts. Unpacking in place,
// with the stream's last byte at the output's end + margin, needs this margin:
// max(0, lead - (unclen - clen)).
extern std::int64_t c4_lead;
std::uint32_t c4_margin();
