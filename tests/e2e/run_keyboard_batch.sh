#!/usr/bin/env bash
# A batch save and an individual save by the keyboard alone, on the real program on a virtual
# display: no pointer moves and no button is clicked.
#
#   1. Alt+F, O opens the Open dialog; the full path of icons7.dll (7 icons) is typed into its
#      name box and one press of Return opens the file, whatever the dialog's list and its name
#      completer still show.
#   2. Tab moves from the icon count (the first tab stop, where the focus starts) past the file
#      counter and the board to the width bar (the file selector, disabled with one file, is
#      passed over); Left sets the width from 3 to 2. The serial boxes are no tab stops.
#   3. Tab to the start bar; Right five times and End, then Home and Right five times again: the
#      start number ends at 5.
#   4. Tab to "保存実行" and Return opens the Save dialog; the fixed part "kb" typed and Return:
#      the seven icons are written as kb05.ico ... kb11.ico, 766 bytes each.
#   5. Alt+S, E: individual mode. Shift+Tab from the save button to the board, whose focus frame
#      shows round icon 1; Right six times to icon 7 and Space picks it (the marker shows above
#      it); Tab to the save button and Return; the name "kbone" and Return: kbone.ico is icon 7,
#      766 bytes, the platform's file for it (the golden file) and the batch's kb11.ico.
#   6. Our own addition: Alt+S, P chooses a PNG; Return on the save button and the name "kbpng":
#      kbpng.png is icon 7's PNG, the file that `morvane --extract --format png` writes for it.
#      Alt+S, O chooses the original icon, saved the same way as kborig.ico, the icon's group as
#      stored. Alt+S, I goes back to the 16-colour file.
#   7. Alt+F, E ends the program with exit code 0.
#
# Screenshots of each step (the focused width bar among them) are kept in the artefact folder.
#
#   run_keyboard_batch.sh <program> <fixtures> <artefact-dir>   (golden files in <fixtures>/golden)
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
. "$(dirname "$0")/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xdotool xdpyinfo import convert cmp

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
keys Tab Tab Tab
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

# 5. Individual mode; back to the board, icon 7 by the arrows, Space; the save button, Return.
menu_command s e
keys shift+Tab
# The board's focus frame round icon 1 (slot 0: its image at 24 .. 56, 114 .. 146 of the client
# area): dots one pixel outside the image, on the white board.
frame_dots() {
  local probe="$out/probe.png" x dots=0
  timeout 10 import -window root "$probe" 2>/dev/null || return 1
  for x in 26 28 30 32 34 36 38 40 42 44; do
    [ "$(client_pixels "$probe" "$x,113")" = "FFFFFF " ] || dots=$((dots + 1))
  done
  [ "$dots" -ge 3 ]
}
wait_until 15 frame_dots || fail "no focus frame round icon 1 after Shift+Tab to the board"
shot "board-focused"
keys Right Right Right Right Right Right space
# The marker above icon 7 (column 6: left 8 + 16 + 288 of the client area, top 90 + 16).
expect_screen "icon7-picked" "320,108=FF0000" "40,108=FFFFFF"
keys Tab Return
one_title="個別保存：保存ホルダーと保存ファイル名を指定してください。"
wait_until 15 find_window "$one_title" "個別保存" || fail "Return on the save button opened no Save dialog"
answer_file_dialog "$one_title" "個別保存" "$saved/kbone" "individual-save-dialog"
wait_until 20 test -s "$saved/kbone.ico" || fail "no kbone.ico: $(ls -A "$saved" | tr '\n' ' ')"
[ "$(stat -c %s "$saved/kbone.ico")" -eq 766 ] || fail "kbone.ico is $(stat -c %s "$saved/kbone.ico") bytes long"
cmp -s "$saved/kbone.ico" "$fixtures/golden/pe32/icons7.dll.6.ico" || fail "kbone.ico is not the platform's file for icon 7"
cmp -s "$saved/kbone.ico" "$saved/kb11.ico" || fail "kbone.ico differs from kb11.ico (both icon 7)"
shot "individual-saved"

# 6. The other kinds of file, chosen in the same menu, saved the same way.
cli="$out/cli"
mkdir -p "$cli"
"$program" --extract --index 6 --output "$cli" --prefix png --digits 0 --format png "$fixtures/pe32/icons7.dll" >/dev/null 2>&1 ||
  fail "the command line wrote no PNG of icon 7"
"$program" --extract --index 6 --output "$cli" --prefix orig --digits 0 --format ico "$fixtures/pe32/icons7.dll" >/dev/null 2>&1 ||
  fail "the command line wrote no original icon 7"
for kind in "p png kbpng.png $cli/png.png" "o orig kborig.ico $cli/orig.ico"; do
  set -- $kind
  menu_command s "$1"
  keys Return
  wait_until 15 find_window "$one_title" "個別保存" || fail "Return on the save button opened no Save dialog ($2)"
  answer_file_dialog "$one_title" "個別保存" "$saved/${3%.*}" "individual-save-$2"
  wait_until 20 test -s "$saved/$3" || fail "no $3: $(ls -A "$saved" | tr '\n' ' ')"
  cmp -s "$saved/$3" "$4" || fail "$3 is not the command line's file of that kind for icon 7"
done
menu_command s i
shot "kinds-saved"

# 7. File > Exit.
exit_from_menu
echo "PASS: by the keyboard alone, opened icons7.dll with one Return, set width 2 and start 5, saved" \
  "kb05.ico ... kb11.ico (766 bytes each), then picked icon 7 on the board and saved it as kbone.ico" \
  "(the platform's 766 bytes), and as a PNG and as the original group; exit code 0; screenshots in $out"
