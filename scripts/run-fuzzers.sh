#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds each (default
# 600), one after another, each with the given number of worker processes (default 1; more run
# in libFuzzer's fork mode, sharing one corpus), seeded with the fixture files and with the
# hostile shapes of the tests (many overlapping images that claim megabytes, groups of tens of
# thousands of images, directories out of order), made to fit the largest input (default 262144
# bytes; 4194304 lets those shapes be their full size). Every target mutates with the mutator of
# fuzz/checksum_mutator.cpp, which puts the PNG checksums right, and with the dictionary that the
# build made for it. New inputs go to a working corpus under the build directory, one per input
# size; crashes are written to <builddir>/fuzz-artifacts/. Each target's last line says the CPU
# time that it and its workers took.
#
# Usage: scripts/run-fuzzers.sh <builddir> [seconds] [max_len] [workers]
set -euo pipefail

build=${1:?usage: run-fuzzers.sh <builddir> [seconds] [max_len] [workers]}
seconds=${2:-600}
max_len=${3:-262144}
workers=${4:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
seeds="$root/tests/fixtures"

mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -name '*_fuzzer' -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets under $build/fuzz (build with -DMORVANE_FUZZ=ON)" >&2
  exit 1
fi

# A target must keep its scratch data out of every folder: a file that it created or opened for
# writing by name (in /tmp, say) could be a link that someone planted there. One input is run
# under strace, and any such open fails the run.
check_no_named_scratch() {
  local target=$1 input=$2 opened
  opened=$(strace -f -qq -e trace=open,openat,creat -e status=successful "$target" -runs=1 "$input" 2>&1 >/dev/null |
             grep -E 'O_CREAT|O_WRONLY|O_RDWR|creat\(' || true)
  if [ -n "$opened" ]; then
    echo "run-fuzzers: $(basename "$target") writes a file by name:" >&2
    echo "$opened" >&2
    return 1
  fi
}

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="$build/fuzz-corpus/$name-$max_len"
  mkdir -p "$corpus"
  # The seed corpus: every fixture file (icons, cursors, PE and NE programs), flattened; the
  # golden files are saved icons of one shape, which the fixtures already cover.
  find "$seeds" -path "$seeds/golden" -prune -o -type f \( -name '*.ico' -o -name '*.cur' -o -name '*.dll' -o -name '*.exe' -o -name '*.icl' \) \
    -size -2M -print0 | while IFS= read -r -d '' f; do
      cp -n "$f" "$corpus/seed-$(echo "$f" | md5sum | cut -c1-12)" 2>/dev/null || true
    done
  "$build/fuzz/write_crafted_seeds" "$corpus" "$max_len"
  if ! check_no_named_scratch "$target" "$(find "$corpus" -name 'seed-crafted-*' -print -quit)"; then
    status=1
    continue
  fi
  # Every target has a dictionary, made by the build beside it (fuzz/CMakeLists.txt).
  if [ ! -f "$build/fuzz/$name.dict" ]; then
    echo "run-fuzzers: $name has no dictionary $build/fuzz/$name.dict" >&2
    status=1
    continue
  fi
  parallel=()
  [ "$workers" -gt 1 ] && parallel=(-fork="$workers")
  echo "== $name for ${seconds}s, $workers worker(s)"
  # Inputs may take the whole max_len from the start (libFuzzer otherwise grows its limit slowly
  # from the largest seed, and a short run never reaches the larger sizes).
  times="$build/fuzz-artifacts/$name.cpu"
  if ! /usr/bin/time -f '%U %S' -o "$times" "$target" "$corpus" -dict="$build/fuzz/$name.dict" "${parallel[@]}" \
        -max_total_time="$seconds" -max_len="$max_len" -len_control=0 -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/$name-"; then
    echo "run-fuzzers: $name found a problem; see $artifacts" >&2
    status=1
  fi
  read -r user system < <(tail -1 "$times") || true
  echo "== $name: CPU time ${user:-?} s user, ${system:-?} s system; corpus $(find "$corpus" -type f | wc -l) files"
done
exit $status
