#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test; runs the
# golden cases on the Windows cross build under wine (scripts/test-windows.sh); then
# builds the suite again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=ON -DBUILD_BENCH=ON -DBUILD_DIALOG=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
scripts/test-windows.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON -DBUILD_TESTS=ON -DBUILD_BENCH=OFF -DBUILD_DIALOG=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
