#!/usr/bin/env bash
# What --batch gives over separate runs one after the other.
# Usage: batch_bench.sh PATH/TO/tavrim [OPTION...]
#   Encodes PICTURES pictures (default 8: the two 320x200 samples in turn, each under
#   a name of its own) with the options (default -3) at THREADS threads (default 8),
#   REPEATS rounds (default 7), each round side by side: one tavrim --batch of every
#   picture, then one tavrim per picture one after the other, then one tavrim per
#   picture at one thread, all started together (what the machine gives pictures
#   that share nothing). It prints, for each, the median, fastest and slowest wall
#   time and the median processor time (user + system) of the rounds, and the
#   batch's time as a share of the others' (median, lowest and highest of the
#   rounds' shares). The load average is printed
#   first and last: the machine is shared, and the figures mean most when it is
#   otherwise idle.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { sed -n '2,12p' "$0" >&2; exit 1; }
tavrim=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(-3)
count=${PICTURES:-8}
threads=${THREADS:-8}
repeats=${REPEATS:-7}
samples=("$here/../../samples/chelsea.bmp" "$here/../../samples/coffee.bmp")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folders=(batch separate together)
for folder in "${folders[@]}"; do mkdir "$work/$folder"; done
files=()
for i in $(seq 1 "$count"); do
  sample=${samples[$(((i - 1) % ${#samples[@]}))]}
  for folder in "${folders[@]}"; do cp "$sample" "$work/$folder/p$i.bmp"; done
  files+=("p$i.bmp")
done

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# Appends "wall cpu" seconds of the command run in folder $1 to the file $2.
timed() {
  local dir=$1 out=$2
  shift 2
  (cd "$dir" && /usr/bin/time -f "%e %U %S" -o time.txt "$@" >/dev/null 2>errors.txt) || { cat "$dir/errors.txt" >&2; exit 1; }
  awk '{printf "%s %.2f\n", $1, $2 + $3}' "$dir/time.txt" >>"$out"
}
separate_runs() {
  for f in "${files[@]}"; do "$tavrim" "--threads=$threads" "${options[@]}" "$f" || return 1; done
}
runs_together() {
  local pids=() failed=0
  for f in "${files[@]}"; do "$tavrim" --threads=1 "${options[@]}" "$f" & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  return "$failed"
}

echo "load average at the start: $(load)"
: >"$work/batch.txt" && : >"$work/separate.txt" && : >"$work/together.txt"
export -f separate_runs runs_together
export tavrim threads
for _ in $(seq "$repeats"); do
  timed "$work/batch" "$work/batch.txt" "$tavrim" "--threads=$threads" "${options[@]}" --batch "${files[@]}"
  timed "$work/separate" "$work/separate.txt" bash -c "$(declare -p files options); separate_runs"
  timed "$work/together" "$work/together.txt" bash -c "$(declare -p files options); runs_together"
done
for f in "${files[@]}"; do
  for name in "${f%.bmp}.TVR" "F${f%.bmp}.TVR"; do
    for folder in separate together; do
      cmp -s "$work/batch/$name" "$work/$folder/$name" ||
        { echo "$name differs between the batch and a run in $folder" >&2; exit 1; }
    done
  done
done
describe() {
  printf '%s: median %.3f s (fastest %.3f, slowest %.3f), processor time %.2f s\n' "$1" \
    "$(cut -d' ' -f1 "$2" | median)" "$(cut -d' ' -f1 "$2" | sort -g | head -1)" \
    "$(cut -d' ' -f1 "$2" | sort -g | tail -1)" "$(cut -d' ' -f2 "$2" | median)"
}
shown="${options[*]} --threads=$threads"
describe "--batch of $count pictures, $shown" "$work/batch.txt"
describe "$count separate runs one after the other, $shown" "$work/separate.txt"
describe "$count separate runs started together, ${options[*]} --threads=1" "$work/together.txt"
# The batch's time as a share of the runs timed into $2.txt, round by round; $1 names them.
share() {
  paste -d' ' "$work/batch.txt" "$work/$2.txt" | awk '{print $1 / $3}' >"$work/share.txt"
  printf 'batch / %s: median %.2f (rounds from %.2f to %.2f, %d rounds)\n' "$1" "$(median <"$work/share.txt")" \
    "$(sort -g "$work/share.txt" | head -1)" "$(sort -g "$work/share.txt" | tail -1)" "$repeats"
}
share "separate runs one after the other" separate
share "separate runs started together" together
echo "load average at the end: $(load)"
