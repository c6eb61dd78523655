#!/usr/bin/env bash
# Builds the encoder and encodes the bundled sample picture with the default
# options into out/, with the previews and the viewer program; ends by naming the
# folder, the files and the command that shows the picture on an emulated STE.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF -DBUILD_DIALOG=OFF >/dev/null
cmake --build build-sample -j "$(nproc)" --target tavrim
build-sample/encoder/tavrim --preview=1 --prg=2 --outdir=out samples/chelsea.bmp
out=$(cd out && pwd)
cat <<END

The files are in $out:
  chelsea.TVR           bitmap and palettes for the display routine (first pass)
  Fchelsea.TVR          the same with the error-diffused bitmap
  chelsea_preview.bmp   what the Atari shows from chelsea.TVR
  Fchelsea_preview.bmp  what the Atari shows from Fchelsea.TVR
  chelsea.PRG           an ST/STE program that shows Fchelsea.TVR (a key returns)
To see it on an emulated STE (Debian package hatari, no TOS ROM needed):
  hatari --tos none --machine ste --memsize 1 --borders off $out/chelsea.PRG
END
