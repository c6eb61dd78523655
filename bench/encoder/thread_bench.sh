#!/usr/bin/env bash
# What threads give one picture, against what the machine gives separate runs.
# Usage: thread_bench.sh PATH/TO/tavrim
#   For each option set of SETS (default "-3", "-3 --pixpal=3" and
#   "-3 --mode=2 --blockoflines=2", separated by commas) on each picture of
#   PICTURES (default samples/chelsea.bmp and samples/coffee.bmp), REPEATS rounds
#   (default 5) each run, side by side: one thread, 8 threads, 15 threads, and 8
#   separate one-thread runs started together. It prints the median of each, and
#   the efficiency = (one-thread time / 8-thread time) / (8 x one-thread time /
#   wall time of the 8 separate runs), which is the separate runs' wall time over
#   8 times the 8-thread time: 1 when eight threads on one picture do as much as
#   the machine does with eight pictures at once; then the lowest and highest
#   efficiency of a single round.
#   Then the peak memory of -3 --pixpal=3 --blockoflines=6 at the default thread
#   count and at --threads=256, and the timeline of one 8-thread -3 run on the
#   first picture (TIMELINE_RUNS runs, default 5, the median one shown): the run
#   driver's stages, each worker's start, blocks, waits and end, and the serial
#   share, the part of the run's wall time in which at most one thread works, and
#   of the process's, whose start and end are serial too.
#   The load average is printed first and last: the figures mean most when the
#   machine is otherwise idle.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { sed -n '2,21p' "$0" >&2; exit 1; }
tavrim=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
pictures=${PICTURES:-"$here/../../samples/chelsea.bmp $here/../../samples/coffee.bmp"}
sets=${SETS:-"-3,-3 --pixpal=3,-3 --mode=2 --blockoflines=2"}
repeats=${REPEATS:-5}
timeline_runs=${TIMELINE_RUNS:-5}
separate=8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for i in $(seq 0 "$separate"); do mkdir -p "$work/$i"; done

now_ns() { date +%s%N; }
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

# Seconds of one run in folder $work/$1 with the options that follow.
timed_run() {
  local dir=$work/$1 t0
  shift
  t0=$(now_ns)
  (cd "$dir" && "$tavrim" "$@" bench.bmp >/dev/null 2>&1)
  awk "BEGIN{printf \"%.4f\", ($(now_ns) - $t0) / 1e9}"
}

# Wall seconds of $separate one-thread runs started together.
separate_runs() {
  local t0 i
  t0=$(now_ns)
  for i in $(seq 1 "$separate"); do
    (cd "$work/$i" && "$tavrim" --threads=1 "$@" bench.bmp >/dev/null 2>&1) &
  done
  wait
  awk "BEGIN{printf \"%.4f\", ($(now_ns) - $t0) / 1e9}"
}

echo "load average at the start: $(load)"
for picture in $pictures; do
  for i in $(seq 0 "$separate"); do cp "$picture" "$work/$i/bench.bmp"; done
  IFS=, read -r -a option_sets <<<"$sets"
  for set in "${option_sets[@]}"; do
    read -r -a options <<<"$set"
    : >"$work/t1" && : >"$work/t8" && : >"$work/t15" && : >"$work/sep"
    for _ in $(seq "$repeats"); do
      timed_run 0 --threads=1 "${options[@]}" >>"$work/t1" && echo >>"$work/t1"
      timed_run 0 --threads=8 "${options[@]}" >>"$work/t8" && echo >>"$work/t8"
      timed_run 0 --threads=15 "${options[@]}" >>"$work/t15" && echo >>"$work/t15"
      separate_runs "${options[@]}" >>"$work/sep" && echo >>"$work/sep"
    done
    t1=$(median <"$work/t1") t8=$(median <"$work/t8") t15=$(median <"$work/t15") sep=$(median <"$work/sep")
    # Each round's own efficiency, from its 8-thread run and its separate runs.
    range=$(paste "$work/sep" "$work/t8" | awk -v n="$separate" 'NF == 2 { e = $1 / (n * $2); if (NR == 1 || e < lo) lo = e; if (NR == 1 || e > hi) hi = e }
                                                       END { printf "%.2f..%.2f", lo, hi }')
    awk -v name="$(basename "$picture") $set" -v t1="$t1" -v t8="$t8" -v t15="$t15" -v sep="$sep" -v n="$separate" -v range="$range" \
      'BEGIN { printf "%s: 1 thread %.3f s, 8 threads %.3f s (x%.2f), 15 threads %.3f s (x%.2f), %d separate runs %.3f s (x%.2f), efficiency %.2f (rounds %s)\n",
               name, t1, t8, t1 / t8, t15, t1 / t15, n, sep, n * t1 / sep, sep / (n * t8), range }'
  done
done

first=${pictures%% *}
cp "$first" "$work/0/bench.bmp"
for threads in "" --threads=256; do
  (cd "$work/0" && /usr/bin/time -f "%M" -o rss.txt "$tavrim" -3 --pixpal=3 --blockoflines=6 $threads bench.bmp >/dev/null 2>&1)
  printf '%s -3 --pixpal=3 --blockoflines=6 %s: %.1f MiB peak RSS\n' "$(basename "$first")" "${threads:-(default threads)}" \
    "$(awk "{print \$1 / 1024}" "$work/0/rss.txt")"
done

# The timeline: one span a line, "thread begin end what item" in microseconds.
for r in $(seq "$timeline_runs"); do
  TAVRIM_TIMELINE="$work/timeline$r.txt" timed_run 0 -3 --threads=8 >"$work/process$r.txt"
  echo "$(awk '$4 == "run" {print $3 - $2}' "$work/timeline$r.txt") $r"
done | sort -n | awk -v m=$(((timeline_runs + 1) / 2)) 'NR == m {print $2}' >"$work/median_run"
timeline=$work/timeline$(cat "$work/median_run").txt
process=$(cat "$work/process$(cat "$work/median_run").txt")
echo "timeline of $(basename "$first") -3 --threads=8 (ms from the start; thread 0 is the run driver):"
awk '$1 == 0 && $4 != "lines" && $4 != "block" && $4 != "diffusion-rows" {
       printf "  driver %-14s %7.1f .. %7.1f  (%.1f ms)\n", $4, $2 / 1000, $3 / 1000, ($3 - $2) / 1000 }' "$timeline"
awk '$4 == "block" { t = $1; if (!(t in s) || $2 < s[t]) { s[t] = $2; f[t] = $3 }; if ($3 > e[t]) e[t] = $3; busy[t] += $3 - $2; n[t]++ }
     END { for (t in s) printf "  worker %2d: first block %7.1f .. %7.1f, %3d blocks, busy %6.1f ms, between blocks %5.1f ms, last ends %7.1f\n",
             t, s[t] / 1000, f[t] / 1000, n[t], busy[t] / 1000, (e[t] - s[t] - busy[t]) / 1000, e[t] / 1000 }' "$timeline" | sort -k2 -n
# Serial share: sweep the spans in time order; a thread works inside any of its
# spans except where it waits; the time in which at most one thread works counts.
# The process's start (loading the program and its libraries) and end, outside the
# run's spans, are serial too: the second share counts them.
awk '{ kind = ($4 == "wait") ? "w" : "b"; print $2, $1, kind, 1; print $3, $1, kind, -1 }' "$timeline" | sort -k1,1n -k4,4n |
  awk -v process="$process" '{ if (NR > 1 && active <= 1) serial += $1 - last
         if (NR > 1) work += active * ($1 - last)
         last = $1; t = $2
         was = (b[t] > 0 && w[t] == 0)
         if ($3 == "b") b[t] += $4; else w[t] += $4
         is = (b[t] > 0 && w[t] == 0); active += is - was
         if (NR == 1) start = $1 }
       END { wall = last - start
             printf "  run %.1f ms, serial share %.2f (%.1f ms with at most one thread working), %.2f threads working on average\n",
                    wall / 1000, serial / wall, serial / 1000, work / wall
             outside = process * 1e6 - wall
             printf "  process %.1f ms, %.1f ms of it outside the run: serial share of the process %.2f\n",
                    process * 1000, outside / 1000, (serial + outside) / (process * 1e6) }'
echo "load average at the end: $(load)"
