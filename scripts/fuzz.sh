#!/bin/sh
# Fuzzes every target at once for MINUTES (default 15) on the machine's cores
# (ORVIK_FUZZ_CORES to use fewer), under the sanitizer options CI uses, with
# a goal of ORVIK_FUZZ_RUNS runs a target (default ten million).
#
# The cores are shared out in turns of at most ORVIK_FUZZ_TURN seconds
# (default 120), so that no core waits while a target is short of its goal.
# A turn is a new process, which runs slower for its first seconds (it runs
# the corpus again, and libFuzzer counts every feature as rare until it has
# seen it often): longer turns lose less to that.
# Whenever a core is free it goes, among the targets still short: first to
# one below its floor (half an equal share of all the core time), the least
# served first; once all have that, to the one nearest its goal at its rate.
# So every target has at least its floor, and what is left goes where it
# makes goals reached rather than where it adds a few runs to a target too
# slow to reach its own. A target's first turn is a short one on a single
# process that measures its runs a second; later turns of the same target
# may run side by side, each claiming of the runs still missing all that it
# may make, so that together they stop at the goal. The file targets
# (*_file, *_path) write and read a file on every run by design; they take
# their turns like the others.
#
# What the runs find that reaches new code is merged into fuzz/corpus/<name>;
# for each target it prints the processes, core seconds, runs, runs a second
# (over the whole time), findings (crashes, leaks, time-outs, which stay in
# build/fuzz/findings) and whether it reached the goal.
set -eu
cd "$(dirname "$0")/.."

minutes=${1:-15}
case "$minutes" in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [MINUTES]" >&2; exit 2 ;;
esac
cores=${ORVIK_FUZZ_CORES:-$(nproc)}
goal=${ORVIK_FUZZ_RUNS:-10000000}
turn=${ORVIK_FUZZ_TURN:-120}
first_turn=${ORVIK_FUZZ_PROBE:-10}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

targets=$(ls build/fuzz/fuzz/fuzz_* | while read -r t; do [ -x "$t" ] && basename "$t"; done)
seconds=$((minutes * 60))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings=build/fuzz/findings
mkdir -p "$findings"
for name in $targets; do
  mkdir -p "$work/$name" "$findings/$name"
  # Per target: processes started, core seconds given, runs handed to the
  # processes still running, and the last measured runs a second.
  echo 0 >"$work/$name.procs"
  echo 0 >"$work/$name.used"
  echo 0 >"$work/$name.assigned"
  echo 0 >"$work/$name.rate"
done

# The longest input a target is given. By default libFuzzer takes the
# corpus' longest seed, and a run's time grows with its input: the readers of
# configurations and drive files, and the line reader's file path, get a
# little more than a read block and a line buffer's first step (2048 bytes
# each), which they must cross; the line reader from memory keeps its seeds'
# 4 KB, which cross the second step of 16-bit lines (a file is read in the
# same blocks as memory, so its path needs no more than one).
max_len_of() {
  case "$1" in
    fuzz_config | fuzz_config_file | fuzz_replay | fuzz_text_file_path) echo 2200 ;;
    *) echo 0 ;;
  esac
}

# One process: NAME LOG SECONDS RUNS. Each reads the tree's corpus and the
# folder its target's earlier turns filled. libFuzzer's schedule gives a
# seed more of the mutations the faster it runs
# (-entropic_scale_per_exec_time), within the bounds it sets: the same rare
# code reached in less time is worth more tries, and slow seeds keep theirs.
fuzz_one() {
  fz_max=$(max_len_of "$1")
  fz_len=""
  [ "$fz_max" -eq 0 ] || fz_len="-max_len=$fz_max"
  # shellcheck disable=SC2086
  "build/fuzz/fuzz/$1" -max_total_time="$3" -runs="$4" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 $fz_len \
    -entropic_scale_per_exec_time=1 \
    -artifact_prefix="$findings/$1/" "$work/$1" "fuzz/corpus/${1#fuzz_}" </dev/null >"$2" 2>&1 || true
}

runs_of() {
  cat "$work/$1".*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: //p' |
    awk '{s += $1} END {print s + 0}'
}

get() { cat "$work/$1"; }
put() { echo "$2" >"$work/$1"; }

# A finished turn in slot SLOT: its runs count, its runs a second is the
# target's rate from now on, and its claim on the missing runs is free again.
finish() {
  read -r f_name f_log f_runs f_start f_time <"$work/slot.$1"
  rm -f "$work/slot.$1" "$work/slot.$1.pid"
  f_rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$f_log")
  [ -z "$f_rate" ] || [ "$f_rate" -eq 0 ] || put "$f_name.rate" "$f_rate"
  put "$f_name.assigned" $(($(get "$f_name.assigned") - f_runs))
  # The core time is what the turn took, not what it was given.
  put "$f_name.used" $(($(get "$f_name.used") - f_time + $(date +%s) - f_start))
}

# The target short of its goal (counting the runs claimed by running turns)
# with the least core time; a target still without a rate runs on one
# process only. Prints "name runs seconds claim", or nothing.
pick() {
  p_left_time=$1
  for name in $targets; do
    rate=$(get "$name.rate")
    assigned=$(get "$name.assigned")
    used=$(get "$name.used")
    left=$((goal - $(runs_of "$name") - assigned))
    [ "$left" -gt 0 ] || continue
    if [ "$rate" -eq 0 ]; then
      [ "$assigned" -eq 0 ] || continue
      time=$first_turn
    else
      time=$turn
      # A turn below the floor stops at the floor, but lasts at least as
      # long as a first turn.
      below=$((floor - used))
      [ "$below" -ge "$first_turn" ] || below=$first_turn
      [ "$used" -ge "$floor" ] || [ "$time" -le "$below" ] || time=$below
    fi
    [ "$time" -le "$p_left_time" ] || time=$p_left_time
    runs=$left
    if [ "$rate" -gt 0 ]; then
      # The turn may make a quarter more than its rate says, for a faster
      # stretch; a turn cut short by its runs ends early and frees the core.
      # It claims all it may make, so that turns side by side never make
      # runs past the goal; what a turn leaves unmade when its time is out
      # is handed out again as it ends.
      runs=$((rate * time * 5 / 4))
      [ "$runs" -le "$left" ] || runs=$left
      [ "$runs" -gt 0 ] || runs=1
    fi
    claim=$runs
    # First the targets below their floor, the least served first; then the
    # one nearest its goal, in core seconds at its rate.
    if [ "$used" -lt "$floor" ] || [ "$rate" -eq 0 ]; then
      echo "0 $used $name $runs $time $claim"
    else
      echo "1 $((left / rate)) $name $runs $time $claim"
    fi
  done | sort -k1,1n -k2,2n | head -n 1 | cut -d' ' -f3-
}

echo "$(echo "$targets" | wc -l) targets on $cores core(s), $minutes minute(s), turns of $turn s"
start=$(date +%s)
end_time=$((start + seconds))
count=$(echo "$targets" | wc -l)
floor=$((cores * seconds / (2 * count)))
while :; do
  now=$(date +%s)
  left_time=$((end_time - now))
  running=0
  slot=1
  while [ $slot -le "$cores" ]; do
    if [ -f "$work/slot.$slot" ] && ! kill -0 "$(cat "$work/slot.$slot.pid")" 2>/dev/null; then
      finish $slot
    fi
    if [ ! -f "$work/slot.$slot" ] && [ "$left_time" -ge 2 ]; then
      choice=$(pick "$left_time")
      if [ -n "$choice" ]; then
        # shellcheck disable=SC2086
        set -- $choice
        n=$(($(get "$1.procs") + 1))
        put "$1.procs" $n
        put "$1.assigned" $(($(get "$1.assigned") + $4))
        # A turn counts as its whole time until it ends.
        put "$1.used" $(($(get "$1.used") + $3))
        echo "$1 $work/$1.$n.log $4 $(date +%s) $3" >"$work/slot.$slot"
        fuzz_one "$1" "$work/$1.$n.log" "$3" "$2" &
        echo $! >"$work/slot.$slot.pid"
      fi
    fi
    [ ! -f "$work/slot.$slot" ] || running=$((running + 1))
    slot=$((slot + 1))
  done
  # Done when nothing runs and nothing more can start.
  [ "$running" -gt 0 ] || break
  sleep 1
done
wait || true

printf '%-22s %5s %7s %12s %10s %9s %5s\n' target procs core-s runs runs/s findings goal
for name in $targets; do
  runs=$(runs_of "$name")
  found=$(ls "$findings/$name" | wc -l)
  reached=no
  [ "$runs" -lt "$goal" ] || reached=yes
  printf '%-22s %5s %7s %12s %10s %9s %5s\n' "$name" "$(get "$name.procs")" "$(get "$name.used")" "$runs" \
    "$((runs / seconds))" "$found" "$reached"
done
# The merges run side by side, a process each.
for name in $targets; do
  "build/fuzz/fuzz/$name" -merge=1 "fuzz/corpus/${name#fuzz_}" "$work/$name" >/dev/null 2>&1 &
done
wait || true
