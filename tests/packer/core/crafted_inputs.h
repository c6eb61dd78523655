// Inputs made to be hard for the exact match search of --best, for its tests and its
// benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Runs of `run` zero bytes between byte pairs that never repeat: every zero has
// thousands of candidates in the long window that match it as far. With runs of 62
// the described scan is cheap and the exact search would take about a minute per
// megabyte; with runs of 70 the described scan itself looks at about 800 candidates
// per byte.
inline std::vector<std::uint8_t> zero_runs(std::size_t n, std::size_t run = 62) {
    std::vector<std::uint8_t> b;
    for (std::uint32_t i = 0; b.size() < n; ++i) {
        b.push_back(static_cast<std::uint8_t>(1 + i / 255 % 255));
        b.push_back(static_cast<std::uint8_t>(1 + i % 255));
        b.resize(b.size() + run, 0);
    }
    b.resize(n);
    return b;
}
