#!/usr/bin/env bash
# install_tree.sh CMAKE BUILD_DIR PICTURE: `cmake --install` into an empty prefix puts
# exactly the files of installed_files.txt there, and the installed programs run:
# tavrim encodes PICTURE and packer packs the result, and tavrim loads its --fit
# stage from the tree to fit a picture of another format.
set -euo pipefail
cmake=$1 build=$2 picture=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$work/prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/files.txt"
if ! diff -u "$here/installed_files.txt" "$work/files.txt"; then
  echo "the install tree differs from installed_files.txt (- expected, + installed)"
  exit 1
fi
mkdir "$work/run"
cp "$picture" "$work/run/photo.bmp"
cd "$work/run"
"$work/prefix/bin/tavrim" -0 photo.bmp >/dev/null
"$work/prefix/bin/packer" c2 photo.TVR >/dev/null
printf 'P6\n3 2\n255\n%018d' 0 >tiny.ppm  # 3x2 pixels of the colour of the digit 0
"$work/prefix/bin/tavrim" --fit=pad -0 tiny.ppm >/dev/null
for f in photo.TVR Fphoto.TVR PHOTO.FIC tiny.TVR; do
  [ -s "$f" ] || { echo "the installed programs did not write $f"; exit 1; }
done
