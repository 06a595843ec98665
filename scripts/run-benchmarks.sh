#!/usr/bin/env bash
# Runs the benchmarks of a build (configured with MORVANE_BENCH=ON, the default):
#   morvane_bench         counting, extracting and converting icons of a large DLL, beside wrestool
#   morvane_window_bench  browsing and the batch save through the main window, beside wrestool,
#                         and the memory of a process browsing the large DLL
#   morvane_thumbnailer_bench  the thumbnailer, a process per file, beside exe-thumbnailer
#   morvane_folder_scan_bench  a folder of 10,000 files scanned to the window's file list
#   morvane_kde_preview_bench  the KDE plugin through KIO's PreviewJob, beside kio-extras' own
#                         (where KF5 KIO was found)
# Usage: scripts/run-benchmarks.sh <builddir> [extra Google Benchmark options]
set -euo pipefail

build=${1:?usage: run-benchmarks.sh <builddir> [benchmark options]}
shift
cmake --build "$build" --target morvane_bench morvane_window_bench morvane_thumbnailer_bench morvane_folder_scan_bench -j2

echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
if ! command -v wrestool >/dev/null 2>&1; then
  echo "wrestool (icoutils) is not installed: the comparisons will be skipped."
fi
status=0
"$build/bench/morvane_bench" "$@" || status=$?
echo
"$build/bench/morvane_window_bench" "$@" || status=$?
echo
"$build/bench/morvane_thumbnailer_bench" "$@" || status=$?
echo
"$build/bench/morvane_folder_scan_bench" "$@" || status=$?
if [ -x "$build/thumbnailer/kde/morvane_kde_preview_bench" ]; then
  echo
  cmake --build "$build" --target morvane_kde_preview_bench -j2
  QT_QPA_PLATFORM=offscreen "$build/thumbnailer/kde/morvane_kde_preview_bench" || status=$?
fi
exit $status
