#!/bin/sh
# Fuzzes every target at once for MINUTES (default 15) on the machine's cores
# (ORVIK_FUZZ_CORES to use fewer), under the sanitizer options CI uses, with
# a goal of ORVIK_FUZZ_RUNS runs a target (default ten million).
#
# The cores are shared out by rate. A first ORVIK_FUZZ_PROBE seconds (default
# 10) run every target on one process to measure its runs a second. Then,
# from the fastest: targets whose goals one core can reach in the time left
# share a core, one after another, each stopping at its goal; one that needs
# more than a core gets the cores it needs, each process stopping at its
# share. The in-memory targets whose goal cannot fit in the cores left share
# them (and the cores of the others as those stop) for the whole time. The
# file targets (*_file, *_path) open, read and close a file on every run by
# design; those that this bounds below the goal (all but the keys file, as
# measured) get one core between them, one after another for an equal share
# of the time, and make what runs it gives.
#
# What the runs find that reaches new code is merged into fuzz/corpus/<name>;
# for each target it prints the processes, runs, runs a second, findings
# (crashes, leaks, time-outs, which stay in build/fuzz/findings) and whether
# it reached the goal.
set -eu
cd "$(dirname "$0")/.."

minutes=${1:-15}
case "$minutes" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [MINUTES]" >&2; exit 2 ;;
esac
cores=${ORVIK_FUZZ_CORES:-$(nproc)}
goal=${ORVIK_FUZZ_RUNS:-10000000}
probe=${ORVIK_FUZZ_PROBE:-10}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

targets=$(ls build/fuzz/fuzz/fuzz_* | while read -r t; do [ -x "$t" ] && echo "$t"; done)
file_targets=$(echo "$targets" | grep -e '_file$' -e '_path$' || true)
seconds=$((minutes * 60))
[ "$probe" -lt "$seconds" ] || probe=$((seconds / 2))
rest=$((seconds - probe))

slots=$cores
[ -z "$file_targets" ] || slots=$((cores - 1))
[ "$slots" -ge 1 ] || slots=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/fuzz/findings
mkdir -p "$findings"
for target in $targets; do
  name=$(basename "$target")
  mkdir -p "$work/$name" "$findings/$name"
  echo 0 >"$work/$name.procs"
done

# One process: TARGET LOG SECONDS [RUNS]. Each reads the tree's corpus and
# shares one folder for what it finds.
fuzz_one() {
  fz_name=$(basename "$1")
  "$1" -max_total_time="$3" ${4:+-runs="$4"} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$fz_name/" "$work/$fz_name" "fuzz/corpus/${fz_name#fuzz_}" </dev/null >"$2" 2>&1 || true
}

runs_of() {
  cat "$work/$1".*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: //p' |
    awk '{s += $1} END {print s + 0}'
}

echo "$(echo "$targets" | wc -l) targets on $cores core(s), $minutes minute(s); measuring the rates for $probe s"
probes=""
for target in $targets; do
  fuzz_one "$target" "$work/$(basename "$target").0.log" "$probe" &
  probes="$probes $!"
done
# shellcheck disable=SC2086
wait $probes
# More probes than cores each had a part of one.
count=$(echo "$targets" | wc -l)
crowd=1
[ "$count" -le "$cores" ] || crowd=$(awk -v n="$count" -v c="$cores" 'BEGIN {print n / c}')

# name, runs left to the goal and core-seconds they need, fastest first.
plan=$(for target in $targets; do
  name=$(basename "$target")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name.0.log")
  done_runs=$(runs_of "$name")
  echo "$name ${rate:-0} $done_runs"
done | awk -v goal="$goal" -v crowd="$crowd" '{left = goal - $3; if (left < 0) left = 0; rate = $2 * crowd;
  need = rate > 0 ? left / rate : 1e18; printf "%s %d %.0f\n", $1, left, need}' | sort -k3,3n)

# A target whose goal one core can reach shares a core with others, one
# after another, as long as their times fit (with a tenth to spare, for a
# machine that others use too); one that needs more gets cores of its own.
end_time=$(($(date +%s) + rest))
used=0
waiting=""
file_waiting=""
echo "$plan" >"$work/plan"
while read -r name left need; do
  [ -n "$name" ] && [ "$left" -gt 0 ] || continue
  fit=$((rest * 9 / 10))
  procs=$(((need + fit - 1) / fit))
  [ "$procs" -ge 1 ] || procs=1
  if [ "$procs" -eq 1 ]; then
    slot=1
    while [ $slot -le "$used" ]; do
      load=$(cat "$work/slot.$slot.load")
      if [ $((load + need)) -le "$fit" ]; then
        echo $((load + need)) >"$work/slot.$slot.load"
        echo "$name $left" >>"$work/slot.$slot.queue"
        echo 1 >"$work/$name.procs"
        continue 2
      fi
      slot=$((slot + 1))
    done
  fi
  if [ $((used + procs)) -gt "$slots" ]; then
    case "$name" in
      *_file | *_path) file_waiting="$file_waiting $name" ;;
      *) waiting="$waiting $name" ;;
    esac
    continue
  fi
  echo "$procs" >"$work/$name.procs"
  job=1
  while [ $job -le "$procs" ]; do
    used=$((used + 1))
    echo $((need / procs)) >"$work/slot.$used.load"
    echo "$name $(((left + procs - 1) / procs)) $job" >"$work/slot.$used.queue"
    job=$((job + 1))
  done
done <"$work/plan"

slot=1
while [ $slot -le "$used" ]; do
  (
    while read -r name runs job; do
      left_time=$((end_time - $(date +%s)))
      [ "$left_time" -gt 0 ] || break
      fuzz_one "build/fuzz/fuzz/$name" "$work/$name.${job:-1}.log" "$left_time" "$runs"
    done <"$work/slot.$slot.queue"
  ) &
  slot=$((slot + 1))
done

# The file targets short of their goal, one after another on their core,
# each for an equal share of the time still left.
if [ -n "$file_waiting" ]; then
  (
    count=$(echo "$file_waiting" | wc -w)
    for name in $file_waiting; do
      share=$(((end_time - $(date +%s)) / count))
      count=$((count - 1))
      [ "$share" -gt 0 ] || break
      echo 1 >"$work/$name.procs"
      fuzz_one "build/fuzz/fuzz/$name" "$work/$name.1.log" "$share"
    done
  ) &
fi

# The rest share the cores left, at least a process each, the slowest first;
# the cores of the queues above join them as the queues end.
# The core kept for the file targets is free when none is short of its goal.
[ -n "$file_waiting" ] || [ -z "$file_targets" ] || slots=$((slots + 1))
if [ -n "$waiting" ]; then
  free=$((slots - used))
  count=$(echo "$waiting" | wc -w)
  [ "$free" -ge "$count" ] || free=$count
  slowest_first=$(for name in $waiting; do echo "$name"; done | awk '{a[NR] = $0} END {for (i = NR; i > 0; i--) print a[i]}')
  i=0
  while [ $i -lt "$free" ]; do
    for name in $slowest_first; do
      [ $i -lt "$free" ] || break
      echo $(($(cat "$work/$name.procs") + 1)) >"$work/$name.procs"
      i=$((i + 1))
    done
  done
  for name in $waiting; do
    job=1
    procs=$(cat "$work/$name.procs")
    while [ $job -le "$procs" ]; do
      fuzz_one "build/fuzz/fuzz/$name" "$work/$name.$job.log" "$rest" &
      job=$((job + 1))
    done
  done
fi
wait || true

printf '%-22s %5s %14s %12s %9s %6s\n' target procs runs runs/s findings goal
for target in $targets; do
  name=$(basename "$target")
  runs=$(runs_of "$name")
  found=$(ls "$findings/$name" | wc -l)
  reached=no
  [ "$runs" -lt "$goal" ] || reached=yes
  printf '%-22s %5s %14s %12s %9s %6s\n' "$name" "$(cat "$work/$name.procs")" "$runs" "$((runs / seconds))" \
    "$found" "$reached"
  "$target" -merge=1 "fuzz/corpus/${name#fuzz_}" "$work/$name" >/dev/null 2>&1 || true
done
