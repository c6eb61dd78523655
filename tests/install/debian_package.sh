#!/usr/bin/env bash
# debian_package.sh CPACK BUILD_DIR VERSION: `cpack -G DEB` makes one package, tavrim
# of VERSION, holding the files of installed_files.txt under /usr, and its Depends
# line names the package of every shared library that its programs and the --fit
# module link directly.
set -euo pipefail
cpack=$1 build=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made ${#debs[@]} packages"; exit 1; }
deb=${debs[0]}
failed=0
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavrim ] || { echo "Package: $(field Package)"; failed=1; }
[ "$(field Version)" = "$version" ] || { echo "Version: $(field Version), not $version"; failed=1; }
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort >"$work/files.txt"
if ! diff -u "$here/installed_files.txt" "$work/files.txt"; then
  echo "the package's files differ from installed_files.txt (- expected, + packaged)"
  failed=1
fi
depends=$(field Depends)
echo "Depends: $depends"
# The package names of Depends, one a line, without versions.
names=$(sed -E 's/\([^)]*\)//g; s/[|,]/\n/g' <<<"$depends" | tr -d ' ' | sed '/^$/d')
dpkg-deb -x "$deb" "$work/root"
# The libraries a program names itself (NEEDED).
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
for program in "$work"/root/usr/bin/* "$work"/root/usr/lib/tavrim/*.so; do
  while read -r library; do
    # The packages that hold a file of that name (a library and its 32-bit twin, say).
    owners=$(dpkg -S "*/$library" 2>/dev/null | cut -d: -f1 | tr ', ' '\n\n' | sed '/^$/d' | sort -u) || true
    [ -n "$owners" ] || continue  # a library no package holds
    found=0
    for owner in $owners; do
      grep -qxF "$owner" <<<"$names" && found=1
    done
    if [ $found -eq 0 ]; then
      echo "$(basename "$program") needs $library ($(echo $owners)), which Depends does not name"
      failed=1
    fi
  done < <(needed "$program")
done
exit $failed
