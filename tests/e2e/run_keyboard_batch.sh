#!/usr/bin/env bash
# A batch save by the keyboard alone, on the real program on a virtual display: no pointer
# moves and no button is clicked.
#
#   1. Alt+F, O opens the Open dialog; the full path of icons7.dll (7 icons) is typed into its
#      name box and one press of Return opens the file, whatever the dialog's list and its name
#      completer still show.
#   2. Tab moves from the icon count (the first tab stop, where the focus starts) past the file
#      counter to the width bar; Left sets the width from 3 to 2. The serial boxes are no tab
#      stops and are passed over.
#   3. Tab to the start bar; Right five times and End, then Home and Right five times again: the
#      start number ends at 5.
#   4. Tab to "保存実行" and Return opens the Save dialog; the fixed part "kb" typed and Return:
#      the seven icons are written as kb05.ico ... kb11.ico, 766 bytes each.
#   5. Alt+F, E ends the program with exit code 0.
#
# Screenshots of each step (the focused width bar among them) are kept in the artefact folder.
#
#   run_keyboard_batch.sh <program> <fixtures> <artefact-dir>
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
. "$(dirname "$0")/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xdotool xdpyinfo import convert

start_xvfb
start_program "$program"
# The pointer out of the way, over no window of the program.
xdotool mousemove 1000 700

# Keys to the main window, which keeps the keyboard focus while no dialog is open.
keys() {
  focus_main
  xdotool key --delay 60 "$@"
}

# 1. File > Open by its access keys; the path and a single Return.
menu_command f o opens
title="アイコン取り出しファイルの選択"
wait_until 15 find_window "$title" "アイコン取り出し" || fail "no Open dialog"
dialog="$found"
timeout 10 xdotool windowfocus --sync "$dialog" || fail "cannot focus the Open dialog"
wait_until 10 dialog_has_focus "$dialog" || fail "the Open dialog did not take the keyboard focus"
sleep 0.2
xdotool type --delay 10 "$fixtures/pe32/icons7.dll"
shot "open-typed"
xdotool key Return
wait_until 10 window_gone "$title" "アイコン取り出し" || fail "one Return did not open the typed file"
# The icon count shows 7 in Memo1 (72, 16, 65 x 25) once the file is loaded: its first slot
# is no longer the white board.
expect_screen "file-open" "40,130=800000"

# 2. and 3. Tab to the width bar, Left; Tab to the start bar, five Rights, End, Home, five Rights.
keys Tab Tab
shot "width-bar-focused"
keys Left
keys Tab Right Right Right Right Right End Home Right Right Right Right Right
shot "width2-start5"

# 4. Tab to the save button, Return; the fixed part and Return in the Save dialog.
keys Tab Return
save_title="全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。"
wait_until 15 find_window "$save_title" "全数保存" || fail "Return on the save button opened no Save dialog"
answer_file_dialog "$save_title" "全数保存" "$saved/kb" "save-dialog"
expected="kb05.ico kb06.ico kb07.ico kb08.ico kb09.ico kb10.ico kb11.ico "
written() { [ "$(ls -A "$saved" | sort | tr '\n' ' ')" = "$expected" ]; }
wait_until 20 written || fail "files written: $(ls -A "$saved" | tr '\n' ' '), expected $expected"
for f in "$saved"/*; do
  [ "$(stat -c %s "$f")" -eq 766 ] || fail "${f##*/} is $(stat -c %s "$f") bytes long"
done
shot "batch-saved"

# 5. File > Exit.
exit_from_menu
echo "PASS: by the keyboard alone, opened icons7.dll with one Return, set width 2 and start 5, saved" \
  "kb05.ico ... kb11.ico (766 bytes each); exit code 0; screenshots in $out"
