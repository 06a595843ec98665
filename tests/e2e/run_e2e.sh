#!/usr/bin/env bash
# Starts the real program on a virtual display and uses it as a person would: finds the main
# window by its caption, opens the help window from the Help menu with the keyboard, then ends
# the program with File > Exit and checks that it exits with code 0. A screenshot of the
# screen is kept after each step in the artefact folder.
#
# With a drag source and the fixture folder it also drops three fixture files on the main
# window from another program (XDND), checks that the first one is shown, then saves its icons
# with the save button and checks the files written.
#
#   run_e2e.sh <program> <artefact-dir> [<drag-source> <fixtures>]
set -uo pipefail

program="$1"
out="$2"
drag_source="${3:-}"
fixtures="${4:-}"
mkdir -p "$out"
rm -f "$out"/*.png

. "$(dirname "$0")/e2e_lib.sh"
require_tools Xvfb xdotool xdpyinfo import convert

help_caption="Morvane.exe　使用説明"

start_xvfb
start_program "$program"

# 1. The main window appears, with its caption.
shot "main-window"

# 2. Help > Explanation (Alt+H, then H) opens the help window.
menu_command h h opens
wait_until 10 find_window "$help_caption" "使用説明" || fail "no help window titled '$help_caption'"
shot "help-window"

# 3. A drop from another program: three files dragged from the drag source onto the board.
#    The first, icons7.dll, is shown; "保存実行" in batch mode then writes its 7 icons.
if [ -n "$drag_source" ]; then
  # "戻　る" hides the help window first.
  find_window "$help_caption" "使用説明" && xdotool mousemove --window "$found" 392 27 click 1
  wait_until 10 window_gone "$help_caption" "使用説明" || fail "the help window did not close"
  saved="$out/saved"
  rm -rf "$saved"
  mkdir -p "$saved"
  "$drag_source" 40 600 "$fixtures/pe32/icons7.dll" "$fixtures/pe32/icons50.dll" "$fixtures/pe32/icons120.dll" \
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
  # File 1, icons7.dll, shows: its icons 0 and 6 have the body colours 1 and 7 of the standard
  # table (maroon, silver); slot 7 stays empty on the white board.
  expect_screen "after-drop" "40,130=800000" "328,130=C0C0C0" "376,130=FFFFFF"
  # "保存実行" (client point 456, 52), the fixed name part typed as a full path.
  click_client 456 52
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
  echo "PASS: main window, help window, a drop of three files (7 icons saved) and exit (code 0); screenshots in $out"
else
  echo "PASS: main window, help window and exit (code 0); screenshots in $out"
fi
