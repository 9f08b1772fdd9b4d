#!/bin/sh
# Fuzzes every target at once for MINUTES (default 15), the machine's cores
# shared out among them (ORVIK_FUZZ_CORES to use fewer), under the sanitizer
# options CI uses. What the runs find that reaches new code is merged into
# fuzz/corpus/<name>; for each target it prints the runs, the runs a second
# and the findings (crashes, leaks, time-outs), which stay in build/fuzz/findings.
set -eu
cd "$(dirname "$0")/.."

minutes=${1:-15}
case "$minutes" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [MINUTES]" >&2; exit 2 ;;
esac
cores=${ORVIK_FUZZ_CORES:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

targets=$(ls build/fuzz/fuzz/fuzz_* | while read -r t; do [ -x "$t" ] && echo "$t"; done)
count=$(echo "$targets" | wc -l)
per_target=$((cores / count))
[ "$per_target" -ge 1 ] || per_target=1
seconds=$((minutes * 60))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/fuzz/findings
mkdir -p "$findings"

echo "$count targets, $per_target process(es) each, $minutes minute(s)"
for target in $targets; do
  name=$(basename "$target")
  mkdir -p "$work/$name" "$findings/$name"
  job=1
  while [ $job -le "$per_target" ]; do
    # Each process reads the tree's corpus and shares one folder for what it finds.
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$name/" "$work/$name" "fuzz/corpus/${name#fuzz_}" \
      >"$work/$name.$job.log" 2>&1 &
    job=$((job + 1))
  done
done
wait || true

printf '%-22s %14s %12s %9s\n' target runs runs/s findings
for target in $targets; do
  name=$(basename "$target")
  runs=$(cat "$work/$name".*.log | sed -n 's/^stat::number_of_executed_units: //p' | awk '{s += $1} END {print s + 0}')
  found=$(ls "$findings/$name" | wc -l)
  printf '%-22s %14s %12s %9s\n' "$name" "$runs" "$((runs / seconds))" "$found"
  "$target" -merge=1 "fuzz/corpus/${name#fuzz_}" "$work/$name" >/dev/null 2>&1 || true
done
