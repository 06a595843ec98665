#!/usr/bin/env bash
# The window program where no window can be opened: the real `morvane` with no display at all
# (DISPLAY and WAYLAND_DISPLAY unset) and with DISPLAY naming a display that no server serves.
# Each time it says so in one English line on standard error, writes nothing else, and exits 1
# (Qt alone aborted, exit 134, with its plugin's messages). Then `make run`'s script: with no
# display it names what would give one (the package xvfb when xvfb-run is missing) and exits 1;
# with a display that cannot be reached it hands over to the program's one line.
#
#   run_no_display.sh <program> <run-program.sh> <artefact-dir>
set -uo pipefail

program="$1"
run_script="$2"
out="$3"
mkdir -p "$out"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
line="morvane: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset or unreachable)"

# A display number with no server: no socket in /tmp/.X11-unix and none in the abstract space
# that ss lists (where it is installed).
dead=""
for n in $(seq 151 250); do
  [ -e "/tmp/.X11-unix/X$n" ] && continue
  if command -v ss >/dev/null && ss -xl 2>/dev/null | grep -q "/tmp/.X11-unix/X$n\b"; then continue; fi
  dead=":$n"
  break
done
[ -n "$dead" ] || { echo "FAIL: no free display number from 151 to 250"; exit 1; }

# $1: what the case is; then the environment changes for env.
expect_one_line() {
  local what="$1" code=0
  shift
  timeout 60 env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DISPLAY XAUTHORITY=/dev/null "$@" "$program" \
    >"$out/stdout" 2>"$out/stderr" || code=$?
  local got
  got=$(cat "$out/stderr")
  [ "$code" -eq 1 ] || fail "$what: exit code $code, expected 1"
  [ "$got" = "$line" ] || fail "$what: standard error is not the one line: $(head -c 600 "$out/stderr")"
  [ ! -s "$out/stdout" ] || fail "$what: standard output is not empty: $(head -c 300 "$out/stdout")"
  echo "$what: exit $code, $(wc -l <"$out/stderr") line: $got"
}
expect_one_line "no display"
expect_one_line "DISPLAY=$dead (no server)" DISPLAY="$dead"

# make run's script, with no display: with and without xvfb-run on the PATH.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY PATH=/nonexistent /bin/bash "$run_script" "$program" >"$out/run.txt" 2>&1 || code=$?
[ "$code" -eq 1 ] || fail "run-program.sh without a display: exit code $code, expected 1"
grep -q "apt-get install xvfb" "$out/run.txt" || fail "run-program.sh names no package for xvfb-run: $(cat "$out/run.txt")"
grep -q "^make run: no display" "$out/run.txt" || fail "run-program.sh does not say that there is no display: $(cat "$out/run.txt")"
stub="$out/bin"
mkdir -p "$stub"
printf '#!/bin/sh\nexit 0\n' >"$stub/xvfb-run"
chmod +x "$stub/xvfb-run"
code=0
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$stub" /bin/bash "$run_script" "$program" >"$out/run-xvfb.txt" 2>&1 || code=$?
[ "$code" -eq 1 ] || fail "run-program.sh without a display (xvfb-run there): exit code $code, expected 1"
grep -q "^  xvfb-run -a $program\$" "$out/run-xvfb.txt" && ! grep -q "apt-get" "$out/run-xvfb.txt" ||
  fail "run-program.sh with xvfb-run there does not give its command alone: $(cat "$out/run-xvfb.txt")"
# A display that cannot be reached: the program's own line and status.
code=0
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$dead" XAUTHORITY=/dev/null timeout 60 /bin/bash "$run_script" "$program" \
  >"$out/run-dead.txt" 2>&1 || code=$?
[ "$code" -eq 1 ] || fail "run-program.sh with DISPLAY=$dead: exit code $code, expected 1"
[ "$(cat "$out/run-dead.txt")" = "$line" ] || fail "run-program.sh with DISPLAY=$dead printed: $(head -c 600 "$out/run-dead.txt")"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: no display and a display without a server: one line, exit 1; make run names xvfb; artefacts in $out"
