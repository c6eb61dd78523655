#!/usr/bin/env bash
# Encoding time and peak memory of tavrim on a sample picture.
# Usage: encode_bench.sh PATH/TO/tavrim [OPTION...]
#   Encodes the picture once per level of LEVELS (default "-3 -5") with the extra
#   options, RUNS times each (default 3), in a scratch folder, and prints the
#   fastest run's elapsed and user seconds, its peak resident memory and the run
#   report's total (and with --refine its first-pass PSNR line), then the walk's
#   moves (counted from one more run with --verbose) with the nanoseconds per move
#   and the moves per second of the fastest run's exploration time. PICTURE (default
#   samples/chelsea.bmp) picks another picture. THREADS (for instance "1 8") runs
#   every level once per thread count with --threads=N, side by side, and prints
#   each count's speed-up over the first. COMPARE (for instance "--refine=1
#   --refine=2", a comma joining the options of one variant) runs every level at
#   one thread as it is and then with each variant's options, side by side, and
#   prints each variant's user time as a multiple of the plain run's. With
#   TAVRIM_NO_AVX2 set the runs keep to the baseline code, and the lines end by
#   saying so.
# Example: encode_bench.sh build/encoder/tavrim --pixpal=3   or   LEVELS=-3 THREADS="1 8" ...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { sed -n '2,18p' "$0" >&2; exit 1; }
tavrim=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift
picture=${PICTURE:-$here/../../samples/chelsea.bmp}
levels=${LEVELS:-"-3 -5"}
runs=${RUNS:-3}
threads=${THREADS:-}
compare=${COMPARE:-}
code=${TAVRIM_NO_AVX2:+, baseline code}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$picture" "$work/bench.bmp"

# The walk's moves in a run: each exploration makes its planned moves plus one, at
# most 10000, and the verbose run prints the plan at its start and after every
# improvement.
count_moves() {
  (cd "$work" && "$tavrim" --verbose "$@" bench.bmp 2>/dev/null) |
    grep -o -E "exploration_locale_fast nb_loop_fast=[0-9]+|nb_loop_fast=[0-9]+ k=" |
    awk -F'[= ]' 'function close_walk() { if (open) moves += (n + 1 < 10000 ? n + 1 : 10000) }
      /^exploration/ { close_walk(); n = $3; open = 1; next } { n = $2 }
      END { close_walk(); print moves + 0 }'
}

# Sets best_elapsed, best_user, best_rss, total, refined and walk (moves, ns per
# move and moves per second of the fastest run's timer8) for one command line.
measure() {
  best_elapsed="" best_user="" best_rss="" best_walk="" total="" refined=""
  for _ in $(seq "$runs"); do
    (cd "$work" && /usr/bin/time -f "%e %U %M" -o time.txt "$tavrim" "$@" bench.bmp >report.txt 2>/dev/null)
    read -r elapsed user rss <"$work/time.txt"
    total=$(sed -n 's/^bestdistancemoyenneall=\([0-9.]*\) in.*/\1/p' "$work/report.txt")
    refined=$(sed -n 's/^refine=[0-9]* \(first pass .*\)/, \1/p' "$work/report.txt")
    if [ -z "$best_elapsed" ] || awk "BEGIN{exit !($elapsed < $best_elapsed)}"; then
      best_elapsed=$elapsed best_user=$user best_rss=$rss
      best_walk=$(sed -n 's/^timer8 \([0-9.]*\) seconds.*/\1/p' "$work/report.txt")
    fi
  done
  local moves
  moves=$(count_moves "$@")
  walk=$(awk "BEGIN{ if ($moves > 0 && $best_walk > 0) printf \", %d moves, %.0f ns per move, %.2f M moves per second\", $moves, $best_walk * 1e9 / $moves, $moves / $best_walk / 1e6; else printf \", %d moves\", $moves }")
}

for level in $levels; do
  if [ -n "$compare" ]; then
    measure "$level" --threads=1 "$@"
    plain_user=$best_user
    shown="$level --threads=1${*:+ $*}"
    printf '%s %s: %s s elapsed, %s s user, %.1f MiB peak RSS, total %s%s%s\n' "$(basename "$picture")" "$shown" \
      "$best_elapsed" "$best_user" "$(awk "BEGIN{print $best_rss / 1024}")" "$total" "$walk" "$code"
    for variant in $compare; do
      IFS=, read -r -a extra <<<"$variant"
      measure "$level" --threads=1 "$@" "${extra[@]}"
      printf '%s %s: %s s elapsed, %s s user, %.1f MiB peak RSS, total %s%s%s, %.2f times the user time%s\n' \
        "$(basename "$picture")" "$shown ${extra[*]}" "$best_elapsed" "$best_user" \
        "$(awk "BEGIN{print $best_rss / 1024}")" "$total" "$refined" "$walk" \
        "$(awk "BEGIN{print ($plain_user > 0 ? $best_user / $plain_user : 0)}")" "$code"
    done
    continue
  fi
  if [ -z "$threads" ]; then
    measure "$level" "$@"
    printf '%s %s %s: %s s elapsed, %s s user, %.1f MiB peak RSS, total %s%s%s%s\n' "$(basename "$picture")" "$level" "$*" \
      "$best_elapsed" "$best_user" "$(awk "BEGIN{print $best_rss / 1024}")" "$total" "$refined" "$walk" "$code"
    continue
  fi
  first=""
  for n in $threads; do
    measure "$level" "--threads=$n" "$@"
    [ -n "$first" ] || first=$best_elapsed
    printf '%s %s --threads=%s %s: %s s elapsed, %s s user, %.1f MiB peak RSS, total %s%s%s, speed-up %.2f%s\n' \
      "$(basename "$picture")" "$level" "$n" "$*" "$best_elapsed" "$best_user" \
      "$(awk "BEGIN{print $best_rss / 1024}")" "$total" "$refined" "$walk" "$(awk "BEGIN{print $first / $best_elapsed}")" "$code"
  done
done
