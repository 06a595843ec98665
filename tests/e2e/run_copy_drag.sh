#!/usr/bin/env bash
# Our own addition, on a virtual display as a person would use it: an icon copied with Ctrl+C and
# read by another program from the clipboard, and an icon dragged off the board onto a real file
# manager's folder.
#
#   1. The program starts with icons99.dll; 保存区分 > 個別保存, and a press on icon 7 picks it.
#   2. Ctrl+C. xclip, another program, lists the clipboard's formats: image/png and
#      image/vnd.microsoft.icon among them; the PNG is byte for byte what `morvane --extract
#      --format png` writes for icon 7, the icon file what `--format ico` writes.
#   3. PCManFM shows an empty folder in its icon view beside the program (its own home,
#      configuration and D-Bus session). Icon 7 is dragged from the board onto the folder with
#      xdotool (press, moves in steps, release): the folder then holds icons99-7.ico, byte for byte
#      what `--format ico16` (the window's 16-colour save) writes for icon 7.
#   4. Icon 2 dragged onto the program's own window and dropped there: nothing happens (the file
#      on show stays, its icons on the board); icon 3 dragged towards the folder and the drag
#      cancelled with Esc: the folder gets nothing, and the drag folder holds nothing.
#   5. File > Exit: exit code 0, and the program's drag folder in the runtime folder is gone.
#
#   run_copy_drag.sh <program> <fixtures> <artefact-dir>
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
. "$(dirname "$0")/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xdotool xdpyinfo import convert cmp xclip pcmanfm dbus-run-session

start_xvfb
private_home
dll="$fixtures/pe32/icons99.dll"
extract_expected "$dll" 7 ico16 ico png
want_ico16="$expected/ico16/icon007.ico"
want_ico="$expected/ico/icon007.ico"
want_png="$expected/png/icon007.png"
for f in "$want_ico16" "$want_ico" "$want_png"; do [ -s "$f" ] || fail "no $f"; done

start_program "$program" "$dll"
# The window at the screen's top-left corner, the file manager beside it.
timeout 10 xdotool windowmove --sync "$main_window" 0 0 || fail "cannot move the main window"
eval "$(xdotool getwindowgeometry --shell "$main_window")"
client_x=$X
client_y=$(( Y + e2e_menu_bar_height ))

# 1. Individual mode, a press on slot 7 (icon 7): its body at (40 + 48 x 7, 130).
menu_command s e
click_client 376 130
expect_screen "icon7-picked" "376,109=FF0000"

# 2. Ctrl+C, then another program reads the clipboard.
focus_main
xdotool key ctrl+c
targets_listed() {
  targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null)
  grep -qx 'image/png' <<<"$targets" && grep -qx 'image/vnd.microsoft.icon' <<<"$targets"
}
wait_until 15 targets_listed || fail "the clipboard lists: $(tr '\n' ' ' <<<"${targets:-nothing}")"
note_step "the clipboard lists $(tr '\n' ' ' <<<"$targets")"
timeout 10 xclip -selection clipboard -t image/png -o >"$out/clipboard.png" || fail "xclip read no image/png"
timeout 10 xclip -selection clipboard -t image/vnd.microsoft.icon -o >"$out/clipboard.ico" ||
  fail "xclip read no image/vnd.microsoft.icon"
cmp "$out/clipboard.png" "$want_png" || fail "the clipboard's PNG differs from --format png's"
cmp "$out/clipboard.ico" "$want_ico" || fail "the clipboard's icon file differs from --format ico's"
# The pixels too, decoded by another program.
[ "$(convert "$out/clipboard.png" rgba:- | md5sum)" = "$(convert "$want_png" rgba:- | md5sum)" ] ||
  fail "the clipboard's PNG shows other pixels"
shot "copied"

# 3. PCManFM in its icon view of an empty folder, right of the program's window.
drop_dir="$private_dir/drop"
mkdir -m 0700 "$drop_dir"
mkdir -p "$XDG_CONFIG_HOME/pcmanfm/default" "$XDG_CONFIG_HOME/libfm"
cat >"$XDG_CONFIG_HOME/pcmanfm/default/pcmanfm.conf" <<CONF
[config]
bm_open_method=0

[ui]
always_show_tabs=0
show_side_pane=0
view_mode=icon
win_width=440
win_height=600
CONF
cat >"$XDG_CONFIG_HOME/libfm/libfm.conf" <<CONF
[config]
single_click=0
confirm_del=1

[ui]
big_icon_size=48
CONF
dbus-run-session -- pcmanfm --no-desktop "$drop_dir" >"$out/pcmanfm.log" 2>&1 &
helper_pids+=($!)
pcmanfm_window() {
  found=""
  local w
  for w in $(timeout 5 xdotool search --onlyvisible --class pcmanfm 2>/dev/null); do
    found="$w"
    return 0
  done
  return 1
}
wait_until 30 pcmanfm_window || fail "PCManFM showed no window: $(tail -5 "$out/pcmanfm.log")"
fm_window="$found"
timeout 10 xdotool windowmove --sync "$fm_window" 570 0 || fail "cannot move PCManFM's window"
timeout 10 xdotool windowsize --sync "$fm_window" 440 600 || true
sleep 1
shot "file-manager"

# A drag: a press at ($1, $2) of the screen, then the pointer on its way to ($3, $4) in steps of
# a few pixels (past the drag distance first); the caller then releases or presses Esc.
drag_towards() {
  local i
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in $(seq 1 30); do
    xdotool mousemove $(( $1 + ($3 - $1) * i / 30 )) $(( $2 + ($4 - $2) * i / 30 ))
    sleep 0.05
  done
  sleep 0.5
}
# Icon 7 onto the folder view's empty area.
drag_towards $(( client_x + 376 )) $(( client_y + 130 )) $(( 570 + 220 )) 350
shot "dragging"
xdotool mouseup 1
dropped="$drop_dir/icons99-7.ico"
wait_until 20 test -s "$dropped" || fail "the folder holds: $(ls -A "$drop_dir" | tr '\n' ' ')"
sleep 0.5
cmp "$dropped" "$want_ico16" || fail "the dropped file differs from the 16-colour save of icon 7"
[ "$(ls -A "$drop_dir")" = "icons99-7.ico" ] || fail "the folder holds more: $(ls -A "$drop_dir" | tr '\n' ' ')"
shot "dropped"

# 4. Icon 2 onto the program's own status bar: the board still shows icons99.dll (icon 1 in
#    slot 1, green; a file of one icon would leave it white).
drag_towards $(( client_x + 136 )) $(( client_y + 130 )) $(( client_x + 250 )) $(( client_y + 385 ))
xdotool mouseup 1
sleep 1
expect_screen "own-drop-ignored" "88,130=008000" "472,322=808080"
program_ended && fail "the program ended after a drop on itself"
# Icon 3 towards the folder, then Esc.
drag_towards $(( client_x + 184 )) $(( client_y + 130 )) $(( 570 + 220 )) 400
xdotool key Escape
sleep 0.3
xdotool mouseup 1
sleep 1
[ "$(ls -A "$drop_dir")" = "icons99-7.ico" ] || fail "after Esc the folder holds: $(ls -A "$drop_dir" | tr '\n' ' ')"
drag_folder=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'morvane-drag-*')
[ -n "$drag_folder" ] || fail "no drag folder in the runtime folder"
[ -z "$(ls -A "$drag_folder")" ] || fail "after Esc the drag folder holds: $(ls -A "$drag_folder")"
[ "$(stat -c %a "$drag_folder")" = 700 ] || fail "the drag folder has mode $(stat -c %a "$drag_folder")"
shot "cancelled"

# 5. Exit; the drag folder goes with the program.
exit_from_menu
left=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'morvane-drag-*')
[ -z "$left" ] || fail "the drag folder is left: $left"
note_step "done"
