// Stream writing shared by pacc2 and pacc3: literal runs, match clipping, the end.
#pragma once

#include <cstdint>

constexpr std::int8_t longest_literal_run = 127;  // bytes of one literal run, at most

// Literal bytes every stream opens with: the first search comes after them.
constexpr std::uint32_t c2_opening = 3;
constexpr std::uint32_t c3_opening = 4;

// Clears the tail of sto the search reads, resets the positions and opens the
// first literal run of `opening` bytes. An input of no more than `opening` bytes is
// written as one literal run; then false is returned and the stream is complete
// but for its end.
bool begin_packing(std::uint32_t opening);
void emit(std::uint32_t byte);
// Writes the pending literal run: count, then the bytes from lpos; lpos = upos.
void flush_literals();
// Adds the byte at upos to the pending run and writes the run when it holds 127
// bytes or the input ends; true when it was written.
bool add_literal();
// Moves upos over a match of len bytes. One that runs past the input is shortened
// to the bytes left, or, fewer than min_len being left, they are written as the
// last literal run and 0 is returned. Returns the length to write.
std::uint32_t advance_match(std::uint32_t len, std::uint32_t min_len);
// Writes the end byte, sets clen and fills the header.
void finish_packing(int method);

// The C3 match tokens: length - min_len in the low six bits of the first byte, then
// the distance in one or two bytes.
struct MatchForm {
    std::uint32_t min_len, longest, flag;
    bool two_byte_distance;
};
constexpr MatchForm c3_short_form = {3, 66, 0x80, false};
constexpr MatchForm c3_long_form = {4, 67, 0xC0, true};
void emit_c3_match(const MatchForm& form, std::uint32_t len, std::uint32_t distance);
// The C2 match token: length 3..34, distance bits 9-8 in the first byte.
constexpr std::uint32_t c2_min_len = 3;
constexpr std::uint32_t c2_longest = 34;
void emit_c2_match(std::uint32_t len, std::uint32_t distance);
