// The packers' match scans done literally, every candidate position in increasing
// order, as the standard the fast match finder is held to.
#pragma once

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The C2 and C3 streams of input (end byte included), bytes past its end reading as 0.
Bytes reference_c2(const Bytes& input);
Bytes reference_c3(const Bytes& input);
