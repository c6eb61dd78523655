#!/usr/bin/env bash
# Cross-builds tavrim.exe and packer.exe (the command line; the dialog stays a native
# build) for 64-bit Windows with mingw-w64 into build-windows, and runs the golden
# cases of both programs on them under wine: the native golden tests (build/) start
# the programs through TAVRIM_COMMAND and PACKER_COMMAND, so every file must have
# the digest those tests hold, the .SFX programs included. The encoder's cases run
# at each thread count of its golden test (the default, --threads=1, --threads=3).
# Last, tavrim.exe, built without libvips, must refuse --fit with one line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64
jobs=$(nproc)

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF -DBUILD_DIALOG=OFF
cmake --build build-windows -j "$jobs" --target tavrim packer
tavrim_exe=$PWD/build-windows/encoder/tavrim.exe
packer_exe=$PWD/build-windows/packer/packer.exe

# The golden tests, from the native build that scripts/test.sh makes (its options kept).
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=ON
cmake --build build -j "$jobs" --target encoder_output_tests packer_core_tests

# Debian's wine64 puts its loader and server outside PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
echo "== setting up wine in $WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w
# One server for every run: without it the parallel runs each start one and, now
# and then, a run loses that race and ends at once with exit code 1 and no message.
"$wineserver" -p

golden() {
  ctest --test-dir build --output-on-failure -j "$jobs" -R "$1"
}
# A run that hangs under wine (threads waiting on each other) fails after this long.
run_limit="timeout 300"
echo "== packer.exe: golden cases"
PACKER_COMMAND="$run_limit $wine $packer_exe" golden '^(Cases|C4)/PackerGolden\.'
echo "== tavrim.exe: golden cases at every thread count"
TAVRIM_COMMAND="$run_limit $wine $tavrim_exe" golden '^Samples/Golden\.'
echo "== tavrim.exe: --fit refused with one line, nothing written (built without libvips)"
fit_dir=$(mktemp -d)
cp samples/chelsea.bmp "$fit_dir/photo.bmp"
fit_rc=0
(cd "$fit_dir" && $run_limit "$wine" "$tavrim_exe" --fit=crop photo.bmp >out.txt 2>err.txt) || fit_rc=$?
fit_err=$(tr -d '\r' <"$fit_dir/err.txt")
fit_files=$(cd "$fit_dir" && ls)
rm -rf "$fit_dir"
if [ "$fit_rc" -ne 1 ] || [ "$(wc -l <<<"$fit_err")" -ne 1 ] ||
   [[ "$fit_err" != *": --fit=crop: this build reads 24-bit BMP pictures only (it was made without libvips)" ]] ||
   [ "$fit_files" != "$(printf 'err.txt\nout.txt\nphoto.bmp')" ]; then
  echo "tavrim.exe --fit=crop: exit code $fit_rc, files: $fit_files, standard error:"
  echo "$fit_err"
  exit 1
fi
