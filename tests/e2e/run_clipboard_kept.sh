#!/usr/bin/env bash
# Our own addition, on a virtual display: an icon copied with Ctrl+C stays on the clipboard after
# the program has quit, where the desktop runs a clipboard manager (one that owns the
# CLIPBOARD_MANAGER selection and saves the clipboard's formats when its owner asks, as Qt does on
# exit); without one the clipboard is empty after the quit.
#
#   1. No manager: the program starts with icons99.dll; 保存区分 > 個別保存, a press on icon 7
#      and Ctrl+C put it on the clipboard; File > Exit, and then xclip finds nothing there.
#   2. A clipboard manager (clipboard_manager.py beside this script) owns CLIPBOARD_MANAGER. The
#      same copy and File > Exit: the program asked the manager to save, and the clipboard still
#      lists image/png and image/vnd.microsoft.icon, byte for byte what `morvane --extract
#      --format png` and `--format ico` write for icon 7.
#
# The manager is our own, a small one: of Debian's clipboard managers only xfce4-clipman and
# xfsettingsd take CLIPBOARD_MANAGER, and xfce4-clipman 1.6 never answers the save (Qt waits its
# five seconds on exit) and keeps image/vnd.microsoft.icon but drops image/png. Skipped (77) where
# python3 has no X library (python3-xlib) or the manager cannot start.
#
#   run_clipboard_kept.sh <program> <fixtures> <artefact-dir>
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
. "$(dirname "$0")/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xdotool xdpyinfo import cmp xclip
python=/usr/bin/python3
"$python" -c 'import Xlib.display' 2>/dev/null || skip "python3 has no X library (package python3-xlib)"

start_xvfb
private_home
dll="$fixtures/pe32/icons99.dll"
extract_expected "$dll" 7 ico png
want_ico="$expected/ico/icon007.ico"
want_png="$expected/png/icon007.png"
for f in "$want_ico" "$want_png"; do [ -s "$f" ] || fail "no $f"; done

# Whether the selection $1 has an owner on the display: 0 it has, 1 it has none (anything else:
# the display could not be asked).
selection_owned() {
  "$python" - "$1" <<'PY' 2>/dev/null
import sys
from Xlib import X, display
try:
    d = display.Display()
    owner = d.get_selection_owner(d.intern_atom(sys.argv[1]))
except Exception:
    sys.exit(2)
sys.exit(0 if owner != X.NONE and owner.id != 0 else 1)
PY
}
targets_listed() {
  targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null)
  grep -qx 'image/png' <<<"$targets" && grep -qx 'image/vnd.microsoft.icon' <<<"$targets"
}

# The program on icons99.dll, icon 7 picked and copied with Ctrl+C (its formats then on the
# clipboard), and File > Exit; $1 names the screenshots.
copy_and_quit() {
  start_program "$program" "$dll"
  timeout 10 xdotool windowmove --sync "$main_window" 0 0 || fail "cannot move the main window"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  client_x=$X
  client_y=$(( Y + e2e_menu_bar_height ))
  # Individual mode, a press on slot 7 (icon 7): its body at (40 + 48 x 7, 130).
  menu_command s e
  click_client 376 130
  expect_screen "$1-icon7-picked" "376,109=FF0000"
  focus_main
  xdotool key ctrl+c
  wait_until 15 targets_listed || fail "$1: the clipboard lists: $(tr '\n' ' ' <<<"${targets:-nothing}")"
  note_step "$1: the clipboard lists $(tr '\n' ' ' <<<"$targets")"
  exit_from_menu
  note_step "$1: the program has quit"
}

# 1. No manager: what the program put on the clipboard goes with it.
code=0
selection_owned CLIPBOARD_MANAGER || code=$?
[ "$code" -eq 1 ] || fail "the display has a clipboard manager before one was started (or cannot be asked)"
copy_and_quit "alone"
# The server lets go of a client's selections once it sees the connection closed.
clipboard_free() {
  local code=0
  selection_owned CLIPBOARD || code=$?
  [ "$code" -eq 1 ]
}
wait_until 5 clipboard_free || fail "without a manager the clipboard has an owner after the quit"
left=$(timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null) &&
  fail "without a manager the clipboard still lists: $(tr '\n' ' ' <<<"$left")"
note_step "alone: the clipboard is empty"

# 2. The manager on the display; it says "ready" once it owns CLIPBOARD_MANAGER.
"$python" "$(dirname "$0")/clipboard_manager.py" >"$out/manager.log" 2>&1 &
manager_pid=$!
helper_pids+=($manager_pid)
manager_ready() { grep -qx ready "$out/manager.log"; }
wait_until 30 manager_ready || skip "the clipboard manager did not start: $(tail -5 "$out/manager.log")"
selection_owned CLIPBOARD_MANAGER || fail "the manager said ready but CLIPBOARD_MANAGER has no owner"
note_step "the clipboard manager ($manager_pid) owns CLIPBOARD_MANAGER"

copy_and_quit "managed"
kill -0 "$manager_pid" 2>/dev/null || fail "the clipboard manager ended: $(tail -5 "$out/manager.log")"
grep -q '^saved ' "$out/manager.log" || fail "the program did not ask the manager to save the clipboard"
note_step "the manager: $(grep '^saved ' "$out/manager.log" | tail -1)"
wait_until 15 targets_listed ||
  fail "after the quit the clipboard lists: $(tr '\n' ' ' <<<"${targets:-nothing}")"
note_step "managed: after the quit the clipboard lists $(tr '\n' ' ' <<<"$targets")"
timeout 10 xclip -selection clipboard -t image/png -o >"$out/kept.png" || fail "xclip read no image/png"
timeout 10 xclip -selection clipboard -t image/vnd.microsoft.icon -o >"$out/kept.ico" ||
  fail "xclip read no image/vnd.microsoft.icon"
cmp "$out/kept.png" "$want_png" || fail "the kept PNG differs from --format png's"
cmp "$out/kept.ico" "$want_ico" || fail "the kept icon file differs from --format ico's"
shot "kept"
note_step "done"
