#!/usr/bin/env bash
# Builds and runs every test: a normal build, an AddressSanitizer +
# UndefinedBehaviorSanitizer build, and short libFuzzer smoke runs.
#   tools/run_tests.sh            everything
#   FUZZ_SECONDS=300 tools/run_tests.sh   longer fuzz runs (seconds per target)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

tools/install_deps.sh

build() {  # dir, cmake args...
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== normal build =="
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
build build-asan -DCMAKE_BUILD_TYPE=Debug -DCAM_SANITIZE=ON -DCAM_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== libFuzzer smoke runs =="
CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAM_FUZZ=ON
pids=()
names=()
while read -r name seconds; do
  [ -n "$name" ] || continue
  seconds=${FUZZ_SECONDS:-$seconds}
  mkdir -p "build-fuzz/corpus/$name"
  echo "fuzzing $name for ${seconds}s"
  "build-fuzz/bin/$name" -max_total_time="$seconds" -print_final_stats=1 "build-fuzz/corpus/$name" \
    >"build-fuzz/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done <build-fuzz/fuzz_targets.txt
status=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: ok ($(grep -m1 'stat::number_of_executed_units' "build-fuzz/${names[$i]}.log" || true))"
  else
    echo "fuzz ${names[$i]}: FAILED"
    tail -n 60 "build-fuzz/${names[$i]}.log"
    status=1
  fi
done
exit $status
