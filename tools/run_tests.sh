#!/usr/bin/env bash
# Builds and runs every test, one stage per preset (CMakePresets.json):
#   default  unit and host tests in the normal build (build/)
#   asan     the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan     the same under ThreadSanitizer
#   aarch64  the same cross-built for the device and run under qemu-aarch64, and the
#            cross-built inspector's report against the native one
#   fuzz     a short libFuzzer run of every fuzz target
# Two builds run at a time, each on half the machine, and the fuzz build beside them
# (a few test sources of the format engine need about 3 GB and two minutes each to
# compile, so more builds at once would only run out of memory); each stage's tests
# run as soon as its build is done. Every stage logs to build-logs/<stage>.log.
#   tools/run_tests.sh                    every stage
#   tools/run_tests.sh tsan aarch64       only these
#   FUZZ_SECONDS=300 tools/run_tests.sh   longer fuzz runs (seconds per target)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(default asan tsan aarch64 fuzz)

tools/install_deps.sh

logs=build-logs
mkdir -p "$logs"
started=$EPOCHREALTIME

seconds_since() {  # start time -> elapsed seconds, one decimal
  awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'
}

# Runs one stage's tests; writes <stage>.test-seconds and <stage>.test-status.
run_tests() {
  local stage=$1 log=$logs/$1.log begin=$EPOCHREALTIME status=0
  if [ "$stage" = fuzz ]; then
    ctest --preset fuzz -j "$jobs" -V >>"$log" 2>&1 || status=$?
  else
    ctest --preset "$stage" -j "$jobs" >>"$log" 2>&1 || status=$?
  fi
  seconds_since "$begin" >"$logs/$stage.test-seconds"
  echo "$status" >"$logs/$stage.test-status"
}

# One stage: configure, build, then its tests. Writes <stage>.build-seconds when the
# build is over (the scheduler's sign that its slot is free), then <stage>.test-status.
run_stage() {
  local stage=$1 build_jobs=$2 log=$logs/$1.log begin=$EPOCHREALTIME configure=()
  seconds_since "$started" >"$logs/$stage.start-seconds"
  [ "$stage" != fuzz ] || configure=(-DCAM_FUZZ_SECONDS="${FUZZ_SECONDS:-}")
  if cmake --preset "$stage" "${configure[@]}" >"$log" 2>&1 &&
    cmake --build --preset "$stage" -j "$build_jobs" >>"$log" 2>&1; then
    seconds_since "$begin" >"$logs/$stage.build-seconds"
    echo "== $stage: built in $(cat "$logs/$stage.build-seconds") s, testing"
    run_tests "$stage"
  else
    echo "build failed" >>"$log"
    echo 0 >"$logs/$stage.test-seconds"
    echo 1 >"$logs/$stage.test-status"
    seconds_since "$begin" >"$logs/$stage.build-seconds"
    echo "== $stage: build FAILED"
  fi
}

building() {  # how many of the started stages have not finished building
  local n=0 stage
  for stage in "${started_stages[@]}"; do
    [ -f "$logs/$stage.build-seconds" ] || n=$((n + 1))
  done
  echo $n
}

half=$((jobs / 2 + 1))
pids=()
started_stages=()
for stage in "${stages[@]}"; do
  rm -f "$logs/$stage".*-*
  if [ "$stage" = fuzz ]; then  # beside the others from the start: it builds no unit tests
    echo "== fuzz: building"
    run_stage fuzz "$((jobs / 4 + 1))" &
    pids+=($!)
  fi
done
for stage in "${stages[@]}"; do
  [ "$stage" != fuzz ] || continue
  while [ "$(building)" -ge 2 ]; do
    sleep 1
  done
  echo "== $stage: building"
  run_stage "$stage" "$half" &
  pids+=($!)
  started_stages+=("$stage")
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

status=0
echo
printf '%-8s %10s %9s %9s  %s\n' stage "start (s)" "build (s)" "tests (s)" result
for stage in "${stages[@]}"; do
  result=passed
  if [ "$(cat "$logs/$stage.test-status")" != 0 ]; then
    result="FAILED (build-logs/$stage.log)"
    status=1
  fi
  printf '%-8s %10s %9s %9s  %s\n' "$stage" "$(cat "$logs/$stage.start-seconds")" "$(cat "$logs/$stage.build-seconds")" \
    "$(cat "$logs/$stage.test-seconds")" "$result"
done
echo "wall time $(seconds_since "$started") s"

for stage in "${stages[@]}"; do
  log=$logs/$stage.log
  echo
  if [ "$(cat "$logs/$stage.test-status")" != 0 ]; then
    echo "== $stage FAILED; the end of $log:"
    tail -n 80 "$log"
    continue
  fi
  echo "== $stage"
  if [ "$stage" = fuzz ]; then
    # Executions per target, from libFuzzer's final statistics.
    awk '/^[0-9]+: Test command: / { split($4, p, "/"); name[$1] = p[length(p)] }
         /^[0-9]+: stat::number_of_executed_units: / { print "  " name[$1] ": " $3 " runs" }' "$log"
  fi
  sed -n '/tests passed/,$p' "$log"
done
exit $status
