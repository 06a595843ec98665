#!/usr/bin/env bash
# Starts the program on the desktop (`make run`). Without a display it says so, and what would
# give one, instead of failing obscurely; with a display that cannot be reached the program itself
# says so in one line and exits 1.
#
# It installs nothing for this: a virtual display (Xvfb) would show the window to no one, so
# installing one would only hide the fault. It names the package and the command instead. The
# command line needs no display at all (morvane --help).
set -euo pipefail
program="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: no display (DISPLAY and WAYLAND_DISPLAY are unset). Morvane is a desktop program:"
  echo "run it in a desktop session, or on a virtual display, where no one sees its window:"
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "  xvfb-run -a $program"
  else
    echo "  sudo apt-get install xvfb    (xvfb-run is in the Debian package xvfb), then"
    echo "  xvfb-run -a $program"
  fi
  echo "The command line needs no display: $program --help"
  exit 1
fi
exec "$program"
