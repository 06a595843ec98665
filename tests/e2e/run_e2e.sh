#!/usr/bin/env bash
# Starts the real program on a virtual display and uses it as a person would: finds the main
# window by its caption, opens the help window from the Help menu with the keyboard, then ends
# the program with File > Exit and checks that it exits with code 0. A screenshot of the
# screen is kept after each step in the artefact folder.
#
# With a drag source and the fixture folder it also drops three fixture files on the main
# window from another program (XDND), then saves the icons of the first one with the save
# button and counts the files written.
#
#   run_e2e.sh <program> <artefact-dir> [<drag-source> <fixtures>]
set -uo pipefail

program="$1"
out="$2"
drag_source="${3:-}"
fixtures="${4:-}"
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
  [ -n "${source_pid:-}" ] && kill "$source_pid" 2>/dev/null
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
files_in_at_least() { [ "$(ls "$1" | wc -l)" -ge "$2" ]; }
program_ended_pid() { ! kill -0 "$1" 2>/dev/null; }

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

# 3. A drop from another program: three files dragged from the drag source onto the board.
#    The first, icons7.dll, is shown; "保存実行" in batch mode then writes its 7 icons.
if [ -n "$drag_source" ]; then
  # "戻　る" hides the help window first.
  find_window "$help_caption" "使用説明" && xdotool mousemove --window "$found" 392 27 click 1
  saved="$out/saved"
  rm -rf "$saved"
  mkdir -p "$saved"
  "$drag_source" 40 600 "$fixtures/pe32/icons7.dll" "$fixtures/pe32/icons50.dll" "$fixtures/pe32/icons120.dll" \
    >"$out/drag-source.log" 2>&1 &
  source_pid=$!
  wait_until 10 find_window "Morvane drag source" "Morvane drag source" || fail "no drag source window"
  source_window="$found"
  sleep 0.3
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  main_x=$X main_y=$Y
  xdotool mousemove --window "$source_window" 40 40 mousedown 1
  sleep 0.3
  # Move in steps onto the board (window point 250, 200), then release.
  for i in $(seq 1 10); do
    xdotool mousemove $(( 80 + (main_x + 250 - 80) * i / 10 )) $(( 640 + (main_y + 200 - 640) * i / 10 ))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  wait_until 10 program_ended_pid "$source_pid" || fail "the drag did not end"
  wait "$source_pid"
  source_pid=""
  shot "after-drop"
  [ "$(cat "$out/drag-source.log" | tail -1)" = "copy" ] || fail "the drop was not taken: $(cat "$out/drag-source.log")"
  # "保存実行" (window point 456, 74), the fixed name part typed as a full path.
  xdotool mousemove --window "$main_window" 456 74 click 1
  wait_until 10 find_window "全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。" "全数保存" \
    || fail "no save dialog"
  xdotool windowfocus --sync "$found"
  sleep 0.3
  xdotool type --delay 5 "$saved/drop"
  for i in $(seq 20); do
    timeout 5 xdotool search --onlyvisible --name "全数保存" >/dev/null 2>&1 || break
    xdotool key Return
    sleep 0.3
  done
  wait_until 10 files_in_at_least "$saved" 7
  written=$(cd "$saved" && ls | tr '\n' ' ')
  [ "$written" = "drop000.ico drop001.ico drop002.ico drop003.ico drop004.ico drop005.ico drop006.ico " ] \
    || fail "after the drop the save wrote: $written"
  shot "after-save"
fi

# 4. File > Exit (Alt+F, then E) ends the program with exit code 0.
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
if [ -n "$drag_source" ]; then
  echo "PASS: main window, help window, a drop of three files (7 icons saved) and exit (code 0); screenshots in $out"
else
  echo "PASS: main window, help window and exit (code 0); screenshots in $out"
fi
