#!/usr/bin/env bash
# Starts the real program on a virtual display and uses it as a person would: finds the main
# window by its caption, opens the help window from the Help menu with the keyboard, then ends
# the program with File > Exit and checks that it exits with code 0. A screenshot of the
# screen is kept after each step in the artefact folder.
#
# The program is started under another name, and each of its windows must still carry the
# window class that the desktop entry names (StartupWMClass), which ties the windows to the
# entry "Morvane File" on the task bar.
#
# With a drag source and the fixture folder it also drops three fixture files on the main
# window from another program (XDND), the first of them a copy of icons7.dll whose path is 300
# bytes long with Japanese folder names; checks that this one is shown, then saves its icons
# with the save button and checks the files written.
#
#   run_e2e.sh <program> <artefact-dir> [<drag-source> <fixtures>]
set -uo pipefail

program="$1"
out="$2"
drag_source="${3:-}"
fixtures="${4:-}"
. "$(dirname "$0")/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xauth xdotool xdpyinfo xprop import convert

help_caption="Morvane.exe　使用説明"
# The desktop entry that the program installs, and the window class that it names. (Its file
# name is the program's reverse-domain id, which qt_desktop_identity_test compares with the
# application id that the program gives its windows.)
desktop_entry="$(dirname "$0")/../../app/install/io.github.morvane.Morvane.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")
[ -n "$wm_class" ] || { echo "FAIL: $desktop_entry names no StartupWMClass"; exit 1; }
expected_class="\"$wm_class\", \"$wm_class\""

start_xvfb
# Under a name of its own choosing, as a packager or a user's link might start it.
ln -s "$program" "$private_dir/started-by-another-name"
start_program "$private_dir/started-by-another-name"

# 1. The main window appears, with its caption and the entry's window class.
shot "main-window"
expect_window_class "$main_window" "main window"

# 2. Help > Explanation (Alt+H, then H) opens the help window.
menu_command h h opens
wait_until 10 find_window "$help_caption" "使用説明" || fail "no help window titled '$help_caption'"
expect_window_class "$found" "help window"
shot "help-window"

# 3. A drop from another program: three files dragged from the drag source onto the board.
#    The first, icons7.dll, is shown; "保存実行" in batch mode then writes its 7 icons.
if [ -n "$drag_source" ]; then
  # "戻　る" hides the help window first.
  find_window "$help_caption" "使用説明" && xdotool mousemove --window "$found" 392 27 click 1
  wait_until 10 window_gone "$help_caption" "使用説明" || fail "the help window did not close"
  # icons7.dll at the end of deep folders with Japanese names (13 bytes a level), its path 300
  # bytes long: longer than the 254 bytes that a fixed name buffer of the drop would keep.
  long_dir="$private_dir/ドロップ"
  while [ $(( $(byte_length "$long_dir") + 13 + 20 )) -le 300 ]; do long_dir+="/深い階層"; done
  long_name=$(printf '%*s' $(( 300 - $(byte_length "$long_dir") - 11 )) '' | tr ' ' x)
  long_path="$long_dir/$long_name取出.dll"
  [ "$(byte_length "$long_path")" -eq 300 ] || fail "the long path is $(byte_length "$long_path") bytes"
  mkdir -p "$long_dir" && cp "$fixtures/pe32/icons7.dll" "$long_path" || fail "cannot copy icons7.dll to $long_path"
  "$drag_source" 40 600 "$long_path" "$fixtures/pe32/icons50.dll" "$fixtures/pe32/icons120.dll" \
    >"$out/drag-source.log" 2>&1 &
  helper_pids+=($!)
  wait_until 10 find_window "Morvane drag source" "Morvane drag source" || fail "no drag source window"
  source_window="$found"
  # The press starts the drag; the pointer then moves in steps onto the board (client point
  # 250, 180) and is released there.
  xdotool mousemove --window "$source_window" 40 40 mousedown 1
  sleep 0.2
  for i in $(seq 1 10); do
    xdotool mousemove $(( 80 + (client_x + 250 - 80) * i / 10 )) $(( 640 + (client_y + 180 - 640) * i / 10 ))
    sleep 0.05
  done
  sleep 0.2
  xdotool mouseup 1
  drag_ended() { [ -s "$out/drag-source.log" ]; }
  wait_until 10 drag_ended || fail "the drag did not end"
  [ "$(tail -1 "$out/drag-source.log")" = "copy" ] || fail "the drop was not taken: $(cat "$out/drag-source.log")"
  # File 1, the copy of icons7.dll, shows: its icons 0 and 6 have the body colours 1 and 7 of
  # the standard table (maroon, silver); slot 7 stays empty on the white board.
  expect_screen "after-drop" "40,130=800000" "328,130=C0C0C0" "376,130=FFFFFF"
  # "保存実行" (client point 456, 52), the fixed name part typed as a full path.
  click_client 456 52
  wait_until 15 find_window "全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。" "全数保存" || fail "no save dialog"
  expect_window_class "$found" "save dialog"
  answer_file_dialog "全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。" "全数保存" "$saved/drop" "save-dialog"
  seven_saved() { [ "$(ls "$saved" | wc -l)" -ge 7 ] && ! ls "$saved" | grep -q '\$$'; }
  wait_until 15 seven_saved
  written=$(cd "$saved" && ls | tr '\n' ' ')
  [ "$written" = "drop000.ico drop001.ico drop002.ico drop003.ico drop004.ico drop005.ico drop006.ico " ] \
    || fail "after the drop the save wrote: $written"
  for f in "$saved"/*; do
    [ "$(stat -c %s "$f")" -eq 766 ] || fail "$(basename "$f") is $(stat -c %s "$f") bytes long"
  done
  shot "after-save"
  kill "${helper_pids[@]}" 2>/dev/null
fi

# 4. File > Exit (Alt+F, then E) ends the program with exit code 0.
menu_command f e ends
wait_until 20 program_ended || fail "the program did not end after File > Exit"
wait "$program_pid"
code=$?
program_pid=""
shot "after-exit"
[ "$code" -eq 0 ] || fail "the program exited with code $code"
if [ -n "$drag_source" ]; then
  echo "PASS: main window, help window, a drop of three files, the first by a path of 300 bytes (7 icons saved)," \
    "window class $expected_class throughout, and exit (code 0); screenshots in $out"
else
  echo "PASS: main window, help window (window class $expected_class) and exit (code 0); screenshots in $out"
fi
