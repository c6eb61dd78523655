#!/usr/bin/env bash
# Installs the Debian packages that building and testing need; does nothing when
# they are all there already. Further packages may be named as arguments. The
# optional ones (hatari for the emulated ST, the m68k C library and the other m68k
# libraries as the benchmarks' 68000 code) are installed where they can be; without
# them those tests and benchmarks are skipped with a message.
set -euo pipefail
packages=(g++ cmake make pkg-config libvips-dev libgtest-dev libbenchmark-dev qt6-base-dev
          libunicorn-dev binutils-m68k-linux-gnu netpbm groff dpkg-dev file "$@")
optional=(hatari libc6-m68k-cross libstdc++6-m68k-cross libgomp1-m68k-cross libgcc-s2-m68k-cross)
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}
mapfile -t need < <(missing "${packages[@]}")
mapfile -t want < <(missing "${optional[@]}")
[ ${#need[@]} -eq 0 ] && [ ${#want[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
for p in "${want[@]}"; do
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$p" ||
    echo "install-deps: $p could not be installed; the tests and benchmarks that need it are skipped" >&2
done
