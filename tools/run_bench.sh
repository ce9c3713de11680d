#!/usr/bin/env bash
# Builds the benchmark program with the `bench` preset (Release, no tests) and prints
# our rows against the fastest peer measured in the same run, each marked against
# its goals.
#   tools/run_bench.sh [extra Google Benchmark flags, e.g. --benchmark_filter=memcpy]
#   RUNS=20 tools/run_bench.sh ...   20 fresh processes: medians over all of them, and
#                                    each row's spread from process to process
#   WARMUP=0 tools/run_bench.sh ...  no warm-up (seconds each row runs unmeasured first;
#                                    default 0.1)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "${JOBS:-8}"  # the machine is shared: at most 8 jobs unless asked
runs=${RUNS:-1}
# Each row first runs unmeasured for a while: the first row of a fresh process otherwise
# ran with cold caches, branch predictors and page tables (slow in a third of processes),
# and the clock may not yet have risen to its working frequency.
outs=()
for ((i = 1; i <= runs; i++)); do
  out=build-bench/bench.json
  [ "$runs" -eq 1 ] || out=build-bench/bench-$i.json
  build-bench/bin/cam_bench --benchmark_out="$out" --benchmark_out_format=json \
    --benchmark_min_time=0.2 --benchmark_min_warmup_time="${WARMUP:-0.1}" \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@" >/dev/null
  outs+=("$out")
done
python3 tools/bench_report.py "${outs[@]}"
