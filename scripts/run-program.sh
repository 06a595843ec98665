#!/usr/bin/env bash
# Starts the program on the desktop. Without a display it says so instead of failing obscurely.
set -euo pipefail
program="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY is not set). Morvane is a desktop program: run it in a desktop session,"
  echo "or under a virtual display:  xvfb-run -a $program"
  exit 1
fi
exec "$program"
