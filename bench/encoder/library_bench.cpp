// The encoder through its public header alone (tavrim::encoder): -3 of the 320x200
// sample at one thread, with its walk's moves and the nanoseconds per move of the
// run report's exploration time (timer8); and a batch of 8 pictures (the two
// 320x200 samples in turn) at one thread each, encoded at once on threads of their
// own against one after the other. A picture's time covers reading its file and
// encoding it; no file is written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tavrim/encoder.h"

namespace {

const std::string kSamples[] = {SAMPLES_DIR "/chelsea.bmp", SAMPLES_DIR "/coffee.bmp"};
constexpr int kBatch = 8;
// A walk makes its planned moves plus one, at most this many (as encode_bench.sh
// counts them).
constexpr long kMostMovesOfAWalk = 10000;

const std::vector<std::string> kOneThread = {"-3", "--threads=1"};

// Reads and encodes the file; the benchmark stops with the error's lines on a
// refusal.
tavrim::Result encode_file(const tavrim::Settings& settings, const std::string& file) {
    tavrim::Picture picture(settings, file);
    tavrim::Result result = tavrim::encode(picture);
    if (result.exit_status != 0) {
        std::fputs(result.error.c_str(), stderr);
        std::exit(1);
    }
    return result;
}

// The walk's moves of a --verbose run's standard output: each exploration prints
// its plan ("exploration_locale_fast nb_loop_fast=N") as it starts and again
// ("nb_loop_fast=N k=") after every improvement; the last plan counts.
long walk_moves(const std::string& verbose_output) {
    static const std::regex plan("(exploration_locale_fast )?nb_loop_fast=([0-9]+)( k=)?");
    long moves = 0;
    long planned = -1;
    const auto close_walk = [&] {
        if (planned >= 0) moves += std::min(planned + 1, kMostMovesOfAWalk);
    };
    for (std::sregex_iterator m(verbose_output.begin(), verbose_output.end(), plan), end; m != end; ++m) {
        const bool starts = (*m)[1].matched;
        if (!starts && !(*m)[3].matched) continue;
        if (starts) close_walk();
        if (starts || planned >= 0) planned = std::stol((*m)[2]);
    }
    close_walk();
    return moves;
}

// The exploration's seconds in a run report ("timer8 S seconds").
double exploration_seconds(const std::string& report) {
    const std::string key = "\ntimer8 ";
    const std::size_t at = report.find(key);
    return at == std::string::npos ? 0 : std::atof(report.c_str() + at + key.size());
}

void OnePicture(benchmark::State& state) {
    std::vector<std::string> verbose = kOneThread;
    verbose.push_back("--verbose");
    const long moves = walk_moves(encode_file(tavrim::Settings(verbose), kSamples[0]).standard_output);
    const tavrim::Settings settings(kOneThread);
    double walk_seconds = 0;
    for (auto _ : state) walk_seconds += exploration_seconds(encode_file(settings, kSamples[0]).standard_output);
    const double runs = static_cast<double>(state.iterations());
    state.counters["moves"] = static_cast<double>(moves);
    state.counters["ns_per_move"] = moves > 0 ? walk_seconds / runs * 1e9 / static_cast<double>(moves) : 0;
}
BENCHMARK(OnePicture)->Name("-3 chelsea.bmp --threads=1")->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& batch_file(int k) { return kSamples[k % std::size(kSamples)]; }

void BatchAtOnce(benchmark::State& state) {
    const tavrim::Settings settings(kOneThread);
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int k = 0; k < kBatch; ++k) threads.emplace_back([&, k] { encode_file(settings, batch_file(k)); });
        for (std::thread& t : threads) t.join();
    }
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BatchAtOnce)->Name("-3 --threads=1, 8 pictures at once")->Unit(benchmark::kMillisecond)->UseRealTime();

void BatchOneAfterAnother(benchmark::State& state) {
    const tavrim::Settings settings(kOneThread);
    for (auto _ : state)
        for (int k = 0; k < kBatch; ++k) encode_file(settings, batch_file(k));
    state.counters["pictures_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}
BENCHMARK(BatchOneAfterAnother)
    ->Name("-3 --threads=1, 8 pictures one after the other")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
