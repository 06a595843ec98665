#!/usr/bin/env bash
# Runs unit tests of code with SIMD paths (the imaging layer's, the thumbnailer's) on emulated
# processors, so that each instruction set's path runs alone: under qemu-x86_64 -cpu Nehalem (SSE4.2, no AVX2) and -cpu qemu64 (SSE2 only), the
# dispatch must choose the SSE2 kernels and every test must pass. Exits 77 (skipped) where
# qemu-x86_64 is not installed (Debian's qemu-user).
#
# Usage: simd_paths_test.sh <test program>...
set -uo pipefail

if ! command -v qemu-x86_64 >/dev/null 2>&1; then
  echo "SKIPPED: qemu-x86_64 is not installed (Debian package qemu-user)"
  exit 77
fi
status=0
for cpu in Nehalem qemu64; do
  for test in "$@"; do
    name=$(basename "$test")
    out=$(qemu-x86_64 -cpu "$cpu" "$test" 2>&1)
    rc=$?
    chosen=$(printf '%s\n' "$out" | sed -n 's/^kernels: //p' | head -1)
    summary=$(printf '%s\n' "$out" | grep -E '^\[  (PASSED|FAILED)  \]' | tr '\n' ' ')
    if [ $rc -ne 0 ]; then
      printf '%s\n' "$out" | tail -40
      echo "FAILED  -cpu $cpu $name (exit $rc) $summary"
      status=1
    elif [ -n "$chosen" ] && [ "$chosen" != sse2 ]; then
      echo "FAILED  -cpu $cpu $name chose the $chosen kernels, not sse2"
      status=1
    else
      echo "ok      -cpu $cpu $name${chosen:+ (kernels: $chosen)} $summary"
    fi
  done
done
exit $status
