#!/usr/bin/env bash
# Builds the fuzzers of tests/fuzz with clang and libFuzzer in build-fuzz and runs
# them side by side, each for the given number of seconds (default 60):
# scripts/fuzz.sh [SECONDS]. Each one's output goes to build-fuzz/fuzz-logs/<fuzzer>.log.
# Inputs that add coverage are kept in build-fuzz/fuzz-corpus/<fuzzer>/ for the next
# run; an input that crashes a fuzzer or breaks a round trip is left as
# build-fuzz/fuzz-crashes/<fuzzer>-crash-* (rerun it: build-fuzz/tests/fuzz/<fuzzer> FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
root=$PWD
build=$root/build-fuzz
scripts/install-deps.sh clang libclang-rt-dev
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DBUILD_TESTS=ON -DBUILD_BENCH=OFF -DBUILD_DIALOG=OFF
cmake --build "$build" -j "$(nproc)" --target fuzzers
mkdir -p "$build/fuzz-crashes" "$build/fuzz-logs"
fuzzers=()
pids=()
# fuzzer, its largest input, extra options
while read -r fuzzer max_len extra; do
  corpus=$build/fuzz-corpus/$fuzzer
  mkdir -p "$corpus"
  echo "== $fuzzer for $seconds s"
  # shellcheck disable=SC2086  # extra holds separate options
  "$build/tests/fuzz/$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-crashes/$fuzzer-" $extra "$corpus" "$build/tests/fuzz/seeds/$fuzzer" \
    >"$build/fuzz-logs/$fuzzer.log" 2>&1 &
  fuzzers+=("$fuzzer")
  pids+=($!)
done <<LIST
fuzz_unpack 16384
fuzz_roundtrip 262144
fuzz_c4_unpack 16384
fuzz_c4_roundtrip 262144
fuzz_sfx 16384 -seed_inputs=$root/tests/packer/sfx/RELOC.PRG
fuzz_bmp_input 40000 -close_fd_mask=3 -detect_leaks=0 -seed_inputs=$root/samples/chelsea16.bmp
fuzz_fit 40000 -close_fd_mask=3
LIST
failed=()
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${fuzzers[$i]}")
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/fuzz-logs/${fuzzers[$i]}.log" |
    sed "s/^/${fuzzers[$i]} /"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Found faults: ${failed[*]} (inputs in $build/fuzz-crashes, reports in $build/fuzz-logs)"
  exit 1
fi
echo "No fault found"
