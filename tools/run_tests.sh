#!/usr/bin/env bash
# Builds and runs every test, one stage per preset (CMakePresets.json):
#   default  unit and host tests in the normal build (build/)
#   asan     the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan     the same under ThreadSanitizer
#   aarch64  the same cross-built for the device and run under qemu-aarch64, and the
#            cross-built inspector's report against the native one
#   fuzz     a short libFuzzer run of every fuzz target
# The builds take the whole machine one after another; each stage's tests run while
# the next stage builds. Every stage logs to build-logs/<stage>.log.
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

testers=()
for stage in "${stages[@]}"; do
  log=$logs/$stage.log
  rm -f "$logs/$stage".test-*
  configure=()
  [ "$stage" != fuzz ] || configure=(-DCAM_FUZZ_SECONDS="${FUZZ_SECONDS:-}")
  echo "== $stage: building"
  begin=$EPOCHREALTIME
  if cmake --preset "$stage" "${configure[@]}" >"$log" 2>&1 && cmake --build --preset "$stage" -j "$jobs" >>"$log" 2>&1; then
    seconds_since "$begin" >"$logs/$stage.build-seconds"
    echo "== $stage: built in $(cat "$logs/$stage.build-seconds") s, testing"
    run_tests "$stage" &
    testers+=($!)
  else
    seconds_since "$begin" >"$logs/$stage.build-seconds"
    echo "build failed" >>"$log"
    echo 1 >"$logs/$stage.test-status"
    echo 0 >"$logs/$stage.test-seconds"
  fi
done
for pid in "${testers[@]}"; do
  wait "$pid" || true
done

status=0
echo
printf '%-8s %9s %9s  %s\n' stage "build (s)" "tests (s)" result
for stage in "${stages[@]}"; do
  result=passed
  if [ "$(cat "$logs/$stage.test-status")" != 0 ]; then
    result="FAILED (build-logs/$stage.log)"
    status=1
  fi
  printf '%-8s %9s %9s  %s\n' "$stage" "$(cat "$logs/$stage.build-seconds")" "$(cat "$logs/$stage.test-seconds")" "$result"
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
