#!/usr/bin/env bash
# Builds and runs every test, one stage per CMake workflow preset of CMakePresets.json
# (cmake --workflow --preset STAGE: configure, build, test):
#   default  unit and host tests in the normal build (build/)
#   asan     the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan     the same under ThreadSanitizer
#   aarch64  the same cross-built for the device and run under qemu-aarch64, and the
#            cross-built inspector's report against the native one
#   fuzz     a short libFuzzer run of every fuzz target
#   lint     clang-tidy over the product sources and clang-format over every C++ file
#            (tools/lint.sh on the lint preset's compile commands: configure, no build)
#   package  the Debian packages for amd64 and arm64 (workflows package and
#            package-aarch64: lean trees, no tests), checked by tools/check_packages.sh
# The stages run at once, each building stage with an equal share of the cores and
# testing with all of them; every stage logs to build-logs/<stage>.log.
#   tools/run_tests.sh                    every stage
#   tools/run_tests.sh tsan aarch64       only these
#   FUZZ_SECONDS=300 tools/run_tests.sh   longer fuzz runs (seconds per target)
set -euo pipefail
cd "$(dirname "$0")/.."
cores=$(nproc 2>/dev/null || echo 2)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(default asan tsan aarch64 fuzz lint package)
for stage in "${stages[@]}"; do
  case $stage in
    default | asan | tsan | aarch64 | fuzz | lint | package) ;;
    *) echo "unknown stage: $stage (default asan tsan aarch64 fuzz lint package)" >&2 && exit 2 ;;
  esac
done

tools/install_deps.sh

logs=build-logs
mkdir -p "$logs"
started=$EPOCHREALTIME
# Read by cmake --build and ctest where a preset sets no number of jobs. The lint stage
# builds nothing, so it takes no share. One job more than the share keeps a core busy
# while another compile waits on the disk.
building=0
for stage in "${stages[@]}"; do
  [ "$stage" = lint ] || building=$((building + 1))
done
export CMAKE_BUILD_PARALLEL_LEVEL=$((cores / (building > 0 ? building : 1) + 1))
export CTEST_PARALLEL_LEVEL=$cores

seconds_since() {  # start time -> elapsed seconds, one decimal
  awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'
}

# Copies the stage's output to its log and notes when its test step begins.
log_steps() {
  local stage=$1 line
  while IFS= read -r line; do
    case $line in
      "Executing workflow step "*"test preset"*) echo "$EPOCHREALTIME" >"$logs/$stage.test-begin" ;;
    esac
    printf '%s\n' "$line"
  done >"$logs/$stage.log"
}

# One stage. Writes <stage>.build-seconds (configure and build), .test-seconds and .status.
run_stage() {
  local stage=$1 begin=$EPOCHREALTIME status=0
  if [ "$stage" = lint ]; then
    {
      cmake --preset lint && echo "$EPOCHREALTIME" >"$logs/lint.test-begin" && tools/lint.sh build-lint
    } 2>&1 | log_steps lint || status=$?
  elif [ "$stage" = package ]; then
    # The two architectures' packages side by side, each its own log, then the checks.
    {
      local native=0 cross=0
      cmake --workflow --preset package >"$logs/package-amd64.log" 2>&1 &
      local native_pid=$!
      cmake --workflow --preset package-aarch64 >"$logs/package-arm64.log" 2>&1 || cross=$?
      wait "$native_pid" || native=$?
      cat "$logs/package-amd64.log" "$logs/package-arm64.log"
      [ "$native" = 0 ] && [ "$cross" = 0 ] &&
        echo "$EPOCHREALTIME" >"$logs/package.test-begin" && tools/check_packages.sh
    } 2>&1 | log_steps package || status=$?
  else
    cmake --workflow --preset "$stage" 2>&1 | log_steps "$stage" || status=$?
  fi
  local end=$EPOCHREALTIME
  if [ -f "$logs/$stage.test-begin" ]; then
    local tests=$(<"$logs/$stage.test-begin")
    awk -v a="$begin" -v b="$tests" 'BEGIN { printf "%.1f", b - a }' >"$logs/$stage.build-seconds"
    awk -v a="$tests" -v b="$end" 'BEGIN { printf "%.1f", b - a }' >"$logs/$stage.test-seconds"
  else
    seconds_since "$begin" >"$logs/$stage.build-seconds"
    echo - >"$logs/$stage.test-seconds"
  fi
  echo "$status" >"$logs/$stage.status"
  if [ "$status" = 0 ]; then
    echo "== $stage: passed"
  else
    echo "== $stage: FAILED"
  fi
}

pids=()
for stage in "${stages[@]}"; do
  rm -f "$logs/$stage".*-* "$logs/$stage.status"
  echo "== $stage: building"
  run_stage "$stage" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

status=0
echo
printf '%-8s %9s %9s  %s\n' stage "build (s)" "tests (s)" result
for stage in "${stages[@]}"; do
  result=passed
  if [ "$(cat "$logs/$stage.status")" != 0 ]; then
    result="FAILED (build-logs/$stage.log)"
    status=1
  fi
  printf '%-8s %9s %9s  %s\n' "$stage" "$(cat "$logs/$stage.build-seconds")" \
    "$(cat "$logs/$stage.test-seconds")" "$result"
done
echo "wall time $(seconds_since "$started") s on $cores cores"

for stage in "${stages[@]}"; do
  log=$logs/$stage.log
  echo
  if [ "$(cat "$logs/$stage.status")" != 0 ]; then
    echo "== $stage FAILED; the end of $log:"
    tail -n 80 "$log"
    continue
  fi
  echo "== $stage"
  case $stage in
    fuzz)
      # Executions per target, from libFuzzer's final statistics.
      awk '/^[0-9]+: Test command: / { split($4, p, "/"); name[$1] = p[length(p)] }
           /^[0-9]+: stat::number_of_executed_units: / { print "  " name[$1] ": " $3 " runs" }' "$log"
      ;;
    lint)
      sed -n '/^clang-tidy over/,$p' "$log"
      continue
      ;;
    package)
      # The packages with their dependencies, lintian's verdict, the checks' result.
      sed -n '/^-- amd64 packages/,/^-- the installed/{/^-- the installed/!p}
              /^-- lintian/,/^-- arm64 packages/{/^-- arm64 packages/!p}
              /^-- arm64 packages/,/^-- arm64 files/{/^-- arm64 files/!p}
              /package checks passed/p' "$log"
      continue
      ;;
  esac
  sed -n '/tests passed/,$p' "$log"
done
exit $status
