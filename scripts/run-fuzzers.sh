#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds each (default
# 600), seeded with the fixture files. New inputs go to a working corpus under the build
# directory; crashes are written to <builddir>/fuzz-artifacts/.
#
# Usage: scripts/run-fuzzers.sh <builddir> [seconds]
set -euo pipefail

build=${1:?usage: run-fuzzers.sh <builddir> [seconds]}
seconds=${2:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
seeds="$root/tests/fixtures"

mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzzer' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets under $build/fuzz (build with -DMORVANE_FUZZ=ON)" >&2
  exit 1
fi

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  # The seed corpus: every fixture file (icons, cursors, PE and NE programs), flattened.
  find "$seeds" -type f \( -name '*.ico' -o -name '*.cur' -o -name '*.dll' -o -name '*.exe' -o -name '*.icl' \) \
    -size -2M -print0 | while IFS= read -r -d '' f; do
      cp -n "$f" "$corpus/seed-$(echo "$f" | md5sum | cut -c1-12)" 2>/dev/null || true
    done
  echo "== $name for ${seconds}s"
  if ! "$target" "$corpus" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/$name-"; then
    echo "run-fuzzers: $name found a problem; see $artifacts" >&2
    status=1
  fi
done
exit $status
