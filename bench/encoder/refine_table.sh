#!/usr/bin/env bash
# What the refinement levels give and cost on the samples, as a table.
# Usage: refine_table.sh PATH/TO/tavrim
#   Encodes chelsea and coffee in modes 0, 1 and 2 and coffee_overscan in mode 3 at
#   -3 and one thread, as it is and with each option set of VARIANTS (default
#   "--refine=1 --refine=2 --refine=3", a comma joining the options of one set),
#   RUNS times each (default 3), and prints one table line per picture, mode and
#   set: the first-pass and error-diffused PSNR and SSIM of the run summary and the
#   least user time of the runs as a multiple of the plain run's. With CALLGRIND=1
#   each set runs once under valgrind's callgrind and the work is its count of
#   instructions instead, which other programs on the machine do not disturb. The
#   summary only comes on a terminal, so each run gets one from script(1).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { sed -n '2,13p' "$0" >&2; exit 1; }
tavrim=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
samples=$(cd "$here/../../samples" && pwd)
variants=${VARIANTS:-"--refine=1 --refine=2 --refine=3"}
runs=${RUNS:-3}
callgrind=${CALLGRIND:-}
[ -z "$callgrind" ] || runs=1
command -v script >/dev/null || { echo "refine_table.sh: needs script(1) for a terminal" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Sets work_done (the least user time of the runs, or the instructions), psnr and ssim
# ("first-pass error-diffused") for one picture and option list.
measure() {
  local picture=$1
  shift
  cp "$samples/$picture.bmp" "$work/bench.bmp"
  work_done="" psnr="" ssim=""
  local command this
  if [ -n "$callgrind" ]; then
    printf -v command '%q ' valgrind --tool=callgrind --log-file="$work/callgrind.txt" \
      --callgrind-out-file=/dev/null "$tavrim" -3 --threads=1 "$@" bench.bmp
  else
    printf -v command '%q ' /usr/bin/time -f %U -o "$work/time.txt" "$tavrim" -3 --threads=1 "$@" bench.bmp
  fi
  for _ in $(seq "$runs"); do
    (cd "$work" && script -qec "$command >report.txt" /dev/null >summary.txt)
    if [ -n "$callgrind" ]; then
      this=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.txt")
    else
      this=$(cat "$work/time.txt")
    fi
    if [ -z "$work_done" ] || awk "BEGIN{exit !($this < $work_done)}"; then work_done=$this; fi
  done
  psnr=$(tr -d '\r' <"$work/summary.txt" | sed -n 's/^PSNR against .*: first pass \([0-9.]*\) dB, error-diffused \([0-9.]*\) dB$/\1 \2/p')
  ssim=$(tr -d '\r' <"$work/summary.txt" | sed -n 's/^SSIM on luma against .*: first pass \([0-9.]*\), error-diffused \([0-9.]*\)$/\1 \2/p')
}

row() {
  local picture=$1 mode=$2 shown=$3 ratio=$4
  read -r psnr_first psnr_diffused <<<"$psnr"
  read -r ssim_first ssim_diffused <<<"$ssim"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$picture" "$mode" "$shown" "$psnr_first" "$psnr_diffused" \
    "$ssim_first" "$ssim_diffused" "$ratio"
}

unit="user time" measured="user time the least of $runs runs"
[ -z "$callgrind" ] || unit="instructions" measured="instructions counted by callgrind"
echo "| picture | mode | options | first pass dB | error-diffused dB | SSIM first pass | SSIM error-diffused | $unit / -3 |"
echo "|---|---|---|---|---|---|---|---|"
for pair in chelsea:0 chelsea:1 chelsea:2 coffee:0 coffee:1 coffee:2 coffee_overscan:3; do
  picture=${pair%:*} mode=${pair#*:}
  measure "$picture" "--mode=$mode"
  plain=$work_done
  row "$picture" "$mode" "-3" "1.00"
  for variant in $variants; do
    IFS=, read -r -a extra <<<"$variant"
    measure "$picture" "--mode=$mode" "${extra[@]}"
    row "$picture" "$mode" "-3 ${extra[*]}" "$(awk "BEGIN{printf \"%.2f\", ($plain > 0 ? $work_done / $plain : 0)}")"
  done
done
echo "(PSNR and SSIM of the run summary, SSIM on luma with 11x11 Gaussian windows; $measured)"
