#!/usr/bin/env bash
# Builds the plug-in, the platform stand-in and the inspector into build/ (the default
# preset), with the tests and the benchmark program where GoogleTest and Google
# Benchmark are installed (tools/run_tests.sh installs them).
#   tools/build.sh [cmake --build options, e.g. --target cam_plugin]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_deps.sh build
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" "$@"
