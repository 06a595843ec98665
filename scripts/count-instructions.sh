#!/usr/bin/env bash
# The instructions of one page (count + the first 50 icons) of the real large DLL and of each
# hostile shape of the benchmark, counted by callgrind: figures that hold whatever else the
# machine is doing, for comparing two builds of the code.
#
# Usage: scripts/count-instructions.sh <builddir>    (a build with the benchmarks, e.g. build)
set -euo pipefail

build=$(cd "${1:?usage: count-instructions.sh <builddir>}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target morvane_page -j2 >/dev/null
shapes=$(mktemp -d)
trap 'rm -rf "$shapes"' EXIT
"$build/bench/morvane_page" --shapes "$shapes"
printf '%-34s %16s\n' file instructions
for f in "$root/tests/fixtures/large/large2000.dll" "$shapes"/*; do
  n=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/bench/morvane_page" "$f" 2>&1 |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  printf '%-34s %16s\n' "$(basename "$f")" "$n"
done
