#!/usr/bin/env bash
# Builds the benchmark program in an optimised build and prints our functions against
# the C library, measured in the same run, with the ratio beside each target.
#   tools/run_bench.sh [extra Google Benchmark flags, e.g. --benchmark_filter=memcpy]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCAM_TESTS=OFF >/dev/null
cmake --build build-bench --target cam_bench -j "$(nproc 2>/dev/null || echo 2)"
out=build-bench/bench.json
build-bench/bin/cam_bench --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
python3 tools/bench_report.py "$out"
