#!/usr/bin/env bash
# Builds the encoder and its test programs with ThreadSanitizer and runs them (the
# programs also run the instrumented tavrim); any race report fails the run. The
# picture library's own threads are left out (scripts/tsan.supp says why), and so
# are the FitPicture tests, which run nothing but that library's pipelines in the
# test program itself, with the format libraries it loads.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
subsystems="cost frontend optimiser output prep"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE_THREAD=ON -DBUILD_TESTS=ON -DBUILD_BENCH=OFF -DBUILD_DIALOG=OFF
cmake --build build-tsan -j "$jobs" --target $(for s in $subsystems; do printf 'encoder_%s_tests ' "$s"; done)
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=1"
cd build-tsan/tests
for s in $subsystems; do ./encoder_"$s"_tests --gtest_brief=1 --gtest_filter=-FitPicture.*; done
