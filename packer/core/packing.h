// Stream writing shared by pacc2 and pacc3: literal runs, match clipping, the end.
#pragma once

#include <cstdint>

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
