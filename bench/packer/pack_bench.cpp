// C2 and C3 packing, with the described scans and with the shortest parse (--best),
// and C4 packing, of a 1 MB mixed file (system programs, text and a picture, as many
// as are found) and of the first 1,000,000 bytes of 68000 code (the m68k C library of
// the Debian package libc6-m68k-cross); of 1 MB of the zero runs made to defeat
// --best's exact search (its time against the described scan's shows the bound of
// that search); of a 64 KiB piece with the literal scans for comparison; and C3, C4
// and the c4 command's packing on made inputs of the largest size, whose matches
// make the C4 parse work hardest or C3 --best win, to see their time stay within a
// few times C3's and their streams' length against C3 --best.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "best_parse.h"
#include "c4.h"
#include "crafted_inputs.h"
#include "packer_state.h"
#include "reference_scans.h"

namespace {

constexpr std::size_t mixed_size = 1 << 20;
constexpr std::size_t piece_size = 1 << 16;
constexpr std::size_t part_size = 256 * 1024;

const char* const mixed_parts[] = {
    "/usr/bin/cmake", "/usr/share/common-licenses/GPL-3", "/usr/bin/gdb",
    "/usr/include/c++/12/bits/stl_algo.h", "/usr/bin/ctest", "/usr/share/common-licenses/Apache-2.0",
    "/proc/self/exe",
};

// The first 256 KiB of each part that exists, up to 1 MiB; the own program fills up.
const Bytes& mixed_file() {
    static const Bytes file = [] {
        Bytes b;
        for (const char* part : mixed_parts) {
            std::ifstream f(part, std::ios::binary);
            Bytes p((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            p.resize(std::min(p.size(), std::min(part_size, mixed_size - b.size())));
            b.insert(b.end(), p.begin(), p.end());
        }
        return b;
    }();
    return file;
}

const char* const m68k_code_path = "/usr/m68k-linux-gnu/lib/libc.so.6";
constexpr std::size_t code_size = 1000000;

const Bytes& m68k_code() {
    static const Bytes file = [] {
        std::ifstream f(m68k_code_path, std::ios::binary);
        Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        b.resize(std::min(b.size(), code_size));
        return b;
    }();
    return file;
}

// A small generator of its own, so that the made inputs are the same everywhere.
struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
};

// Each made input fills the largest file.
Bytes made(std::uint32_t seed, void (*fill)(Bytes&, Lcg&)) {
    Bytes b;
    Lcg g{seed};
    while (b.size() < sto_size) fill(b, g);
    b.resize(sto_size);
    return b;
}

constexpr std::size_t block_size = 63;  // just short of the length C4 takes whole
constexpr std::size_t copied_from = 20000;
constexpr std::size_t prefixed_block = 4096;
constexpr std::size_t longest_prefix = 24;

const struct {
    const char* name;
    Bytes (*make)();
} made_inputs[] = {
    {"zeros", [] { return Bytes(sto_size, 0); }},
    {"noise", [] { return made(1, [](Bytes& b, Lcg& g) { b.push_back(std::uint8_t(g.next())); }); }},
    {"four_letters", [] { return made(2, [](Bytes& b, Lcg& g) { b.push_back("acgt"[g.next() % 4]); }); }},
    // Zero runs of 1 to 199 bytes between single bytes.
    {"zero_runs", [] {
         return made(3, [](Bytes& b, Lcg& g) {
             b.insert(b.end(), 1 + g.next() % 199, 0);
             b.push_back(std::uint8_t(1 + g.next() % 255));
         });
     }},
    // One block of 63 bytes again and again, each time with one byte changed: every
    // position has many long matches, none long enough to be taken whole.
    {"changed_blocks", [] {
         return made(4, [](Bytes& b, Lcg& g) {
             Lcg base{5};
             for (std::size_t i = 0; i < block_size; ++i) b.push_back(std::uint8_t(base.next()));
             b[b.size() - block_size + g.next() % block_size] = std::uint8_t(g.next());
         });
     }},
    // Prefixes of 1 to 24 bytes of one 4 KiB block of noise, each with one bit
    // changed: matches at offsets spread over 64 KiB, where C3 --best beats C4.
    {"block_prefixes", [] {
         static Bytes block;
         Lcg n{11};
         for (std::size_t i = 0; i < prefixed_block; ++i) block.push_back(std::uint8_t(n.next()));
         return made(9, [](Bytes& b, Lcg& g) {
             const std::size_t length = 1 + g.next() % longest_prefix;
             const std::size_t at = b.size();
             b.insert(b.end(), block.begin(), block.begin() + std::ptrdiff_t(length));
             b[at + g.next() % length] ^= std::uint8_t(1u << (g.next() % 8));
         });
     }},
    // Pieces of 50 to 63 bytes copied from anywhere in 20,000 bytes of noise: the
    // greedy scan jumps over each piece at once, the parse weighs every position.
    {"copied_pieces", [] {
         static Bytes noise;
         Lcg n{6};
         for (std::size_t i = 0; i < copied_from; ++i) noise.push_back(std::uint8_t(n.next()));
         return made(7, [](Bytes& b, Lcg& g) {
             const std::size_t length = 50 + g.next() % (block_size + 1 - 50);
             const std::size_t from = (g.next() << 15 ^ g.next()) % (copied_from - length);
             b.insert(b.end(), noise.begin() + std::ptrdiff_t(from), noise.begin() + std::ptrdiff_t(from + length));
         });
     }},
};

void pack_bytes(benchmark::State& state, const Bytes& input, void (*packer)(), std::size_t size) {
    const std::size_t n = std::min(size, input.size());
    for (auto _ : state) {
        std::memcpy(sto, input.data(), n);
        unclen = static_cast<std::uint32_t>(n);
        std::strcpy(OpenedF, "MIXED.BIN");
        packer();
        benchmark::DoNotOptimize(clen);
    }
    state.counters["input_bytes"] = static_cast<double>(n);
    state.counters["stream_bytes"] = static_cast<double>(clen);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void pack(benchmark::State& state, void (*packer)(), std::size_t size) { pack_bytes(state, mixed_file(), packer, size); }

void pack_code(benchmark::State& state, void (*packer)()) {
    if (m68k_code().empty()) {
        state.SkipWithError((std::string(m68k_code_path) + " is missing: install libc6-m68k-cross").c_str());
        return;
    }
    pack_bytes(state, m68k_code(), packer, code_size);
}

// Each made input, and the length of its C3 --best stream, which the packings of it
// are measured against (of_c3_best: their stream's length divided by it).
void pack_made(benchmark::State& state, void (*packer)(), std::size_t input) {
    static Bytes bytes[std::size(made_inputs)];
    static std::uint32_t c3_best[std::size(made_inputs)];
    if (bytes[input].empty()) {
        bytes[input] = made_inputs[input].make();
        std::memcpy(sto, bytes[input].data(), sto_size);
        unclen = static_cast<std::uint32_t>(sto_size);
        pacc3_best();
        c3_best[input] = clen;
    }
    pack_bytes(state, bytes[input], packer, sto_size);
    state.counters["of_c3_best"] = double(clen) / c3_best[input];
}

// Zero runs of the given length between unique byte pairs.
void pack_zero_runs(benchmark::State& state, void (*packer)(), std::size_t run) {
    pack_bytes(state, zero_runs(mixed_size, run), packer, mixed_size);
}

void reference(benchmark::State& state, Bytes (*packer)(const Bytes&)) {
    const Bytes& input = mixed_file();
    const Bytes piece(input.begin(), input.begin() + std::min(piece_size, input.size()));
    for (auto _ : state) benchmark::DoNotOptimize(packer(piece).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * piece.size()));
}

BENCHMARK_CAPTURE(pack, c2_1mb, pacc2, mixed_size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack, c3_1mb, pacc3, mixed_size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack, c2_best_1mb, pacc2_best, mixed_size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack, c3_best_1mb, pacc3_best, mixed_size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack_code, c3_m68k_code_1mb, pacc3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack_code, c3_best_m68k_code_1mb, pacc3_best)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack_zero_runs, c3_zero_runs_62_1mb, pacc3, 62)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack_zero_runs, c3_best_zero_runs_62_1mb, pacc3_best, 62)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack_zero_runs, c3_zero_runs_70_1mb, pacc3, 70)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack_zero_runs, c3_best_zero_runs_70_1mb, pacc3_best, 70)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(pack, c4_1mb, pacc4, mixed_size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack_code, c4_m68k_code_1mb, pacc4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack_code, c4_command_m68k_code_1mb, pacc4_or_c3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack, c2_64k, pacc2, piece_size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pack, c3_64k, pacc3, piece_size)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference, c2_64k_literal_scan, reference_c2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference, c3_64k_literal_scan, reference_c3)->Unit(benchmark::kMillisecond)->Iterations(1);

// C3, C4 and the c4 command's packing (C4 or C3 --best, the shorter) side by side on
// each made input.
const bool made_registered = [] {
    for (std::size_t i = 0; i < std::size(made_inputs); ++i)
        for (const auto& [method, packer] : {std::pair<const char*, void (*)()>{"c3_", pacc3},
                                             {"c4_", pacc4},
                                             {"c4_command_", pacc4_or_c3}})
            benchmark::RegisterBenchmark(("made/" + std::string(method) + made_inputs[i].name).c_str(), pack_made,
                                         packer, i)
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
