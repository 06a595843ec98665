#!/usr/bin/env bash
# Runs the benchmarks of a build (configured with MORVANE_BENCH=ON, the default).
# Usage: scripts/run-benchmarks.sh <builddir> [extra Google Benchmark options]
set -euo pipefail

build=${1:?usage: run-benchmarks.sh <builddir> [benchmark options]}
shift
cmake --build "$build" --target morvane_bench -j2
exec "$build/bench/morvane_bench" "$@"
