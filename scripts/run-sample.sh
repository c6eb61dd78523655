#!/usr/bin/env bash
# Builds the encoder and encodes the bundled sample picture with the default
# options; the files are written into out/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF -DBUILD_DIALOG=OFF >/dev/null
cmake --build build-sample -j "$(nproc)" --target tavrim
mkdir -p out
cp samples/chelsea.bmp out/
cd out && ../build-sample/encoder/tavrim chelsea.bmp
