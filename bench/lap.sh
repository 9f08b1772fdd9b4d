#!/bin/sh
# One whole lap of the loop course by orvik-run with the picture and the
# summary written, timed from process start to exit. With hyperfine when it
# is there, else as many runs timed in a loop here.
#
# Usage: bench/lap.sh [path to the built orvik-run] [runs]
set -eu

here="$(cd "$(dirname "$0")/.." && pwd)"
run="${1:-$here/build/default/tools/orvik-run/orvik-run}"
runs="${2:-50}"
[ -x "$run" ] || { echo "no program at $run (build the orvik-run target first)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

# Round the loop clockwise from the top edge and back beside the start.
set -- "$run" "$here/courses/loop.bmp" --start 100,30 --keys "R* D* L* U* R63" \
  --png "$work/lap.png" --json "$work/lap.json"
"$@"
grep -q '"lap": true' "$work/lap.json" || { echo "the keys no longer make a lap" >&2; exit 1; }

if command -v hyperfine >/dev/null; then
  command=""
  for word in "$@"; do
    command="$command '$word'"
  done
  hyperfine --warmup 5 --runs "$runs" -N "$command"
else
  now_ns() { date +%s%N; }
  start=$(now_ns)
  i=0
  while [ $i -lt "$runs" ]; do
    "$@"
    i=$((i + 1))
  done
  end=$(now_ns)
  echo "lap with --png and --json: mean $(((end - start) / runs / 1000)) us over $runs runs"
fi
