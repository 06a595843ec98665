#!/usr/bin/env bash
# Starts the real program on a virtual display and uses it as a person would: finds the main
# window by its caption, opens the help window from the Help menu with the keyboard, then ends
# the program with File > Exit and checks that it exits with code 0. A screenshot of the
# screen is kept after each step in the artefact folder.
#
#   run_e2e.sh <program> <artefact-dir>
set -uo pipefail

program="$1"
out="$2"
mkdir -p "$out"
rm -f "$out"/*.png

main_caption="Morvane.exe Ver 2.0 / 2001.11"
help_caption="Morvane.exe　使用説明"

for tool in Xvfb xdotool xdpyinfo import; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (make deps installs it)"; exit 1; }
done

xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  shot "failure"
  exit 1
}

step=0
shot() {
  step=$((step + 1))
  timeout 10 import -window root "$(printf '%s/%02d-%s.png' "$out" "$step" "$1")" 2>/dev/null || true
}

# Waits up to $1 seconds, polling every 0.05 s, until the command after it succeeds.
wait_until() {
  local limit=$(( $1 * 20 )) i=0
  shift
  until "$@"; do
    i=$((i + 1))
    [ "$i" -ge "$limit" ] && return 1
    sleep 0.05
  done
}

# The first visible window whose title is exactly $1, in $found.
find_window() {
  found=""
  local w
  for w in $(timeout 5 xdotool search --onlyvisible --name "$2" 2>/dev/null); do
    if [ "$(timeout 5 xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then
      found="$w"
      return 0
    fi
  done
  return 1
}

visible_windows() { timeout 5 xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# A display of our own, on a number that other users of this machine are unlikely to take.
start_xvfb() {
  local attempt n i
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    n=$(( (RANDOM % 800) + 150 ))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for i in $(seq 100); do
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
      if timeout 5 xdpyinfo -display ":$n" >/dev/null 2>&1; then
        display_number=$n
        return 0
      fi
      sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  return 1
}
start_xvfb || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

"$program" >"$out/program.log" 2>&1 &
program_pid=$!

# 1. The main window appears, with its caption.
wait_until 20 find_window "$main_caption" "Morvane.exe Ver" || fail "no window titled '$main_caption'"
main_window="$found"
shot "main-window"

# 2. Help > Explanation (Alt+H, then H) opens the help window.
xdotool windowfocus --sync "$main_window" || fail "cannot focus the main window"
before=$(visible_windows)
xdotool key alt+h
wait_until 5 more_windows_than "$before" || fail "Alt+H opened no menu"
shot "help-menu"
xdotool key h
wait_until 10 find_window "$help_caption" "使用説明" || fail "no help window titled '$help_caption'"
shot "help-window"

# 3. File > Exit (Alt+F, then E) ends the program with exit code 0.
xdotool windowfocus --sync "$main_window" || fail "cannot focus the main window again"
before=$(visible_windows)
xdotool key alt+f
wait_until 5 more_windows_than "$before" || fail "Alt+F opened no menu"
shot "file-menu"
xdotool key e
wait_until 20 program_ended || fail "the program did not end after File > Exit"
wait "$program_pid"
code=$?
program_pid=""
shot "after-exit"
[ "$code" -eq 0 ] || fail "the program exited with code $code"
echo "PASS: main window, help window and exit (code 0); screenshots in $out"
