#!/usr/bin/env bash
# The program as a screen reader sees it: the real program on a virtual display with a D-Bus
# session bus of its own, the accessibility bus that at-spi2-core starts on it, and Qt's
# accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). atspi_tree.py, with the system's
# python3 and the Atspi GObject bindings, reads the tree as Orca would.
#
#   1. Started with icons120.dll on the command line: the tree of the main window (printed) has
#      the frame with its caption, the counters, number boxes, scroll bars (with value, minimum
#      and maximum), the file selector, the buttons and the status bar, each with its name, and
#      no hidden control; the board is a list of fifty icons, each named for its number.
#      Every text query of a screen reader (atspi_text.py) on every text answers at once and
#      with a piece of the whole text.
#   2. Alt+S, E: individual mode; the text queries once more, on the instruction's lines.
#      Icon 7 is picked through its list item's default action: it is selected and announced
#      so, and the marker shows above it on the screen.
#   3. A click on "保存実行" and the name "seven" typed in the Save dialog: its name box tells of
#      each character, and every text query on every text of the dialog (atspi_text.py) answers at
#      once with a piece of the whole text; seven.ico is the platform's 766-byte file for icon 7
#      (the golden file).
#   4. Alt+F, E ends the program with exit code 0.
#
# Without the bus, the bridge's packages or python3's Atspi bindings the test cannot run: it
# says so and exits 77, which CTest reports as skipped (scripts/install-deps.sh brings them all).
#
#   run_atspi.sh <program> <fixtures> <artefact-dir>   (golden files in <fixtures>/golden)
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xauth xdotool xdpyinfo import convert cmp

start_xvfb_with_atspi
start_program "$program" "$fixtures/pe32/icons120.dll"
expect_screen "started" "40,130=800000"

# 1. The tree in batch mode.
"$python" "$here/atspi_tree.py" tree "$program_pid" >"$out/tree.txt" 2>&1
code=$?
cat "$out/tree.txt"
[ "$code" -eq 0 ] || fail "the accessibility tree (above) is not as it should be"
shot "tree-read"

# 1b. Every text query of a screen reader on every text, at every offset and boundary: each
#     answers at once, with a piece of the whole text (the counters, the number boxes).
"$python" "$here/atspi_text.py" "$program_pid" "120" "1 / 1" "3" "000" >"$out/text.txt" 2>&1
code=$?
tail -5 "$out/text.txt"
[ "$code" -eq 0 ] || fail "the text queries (above; all in $out/text.txt) did not answer as they should"

# 2. Individual mode; icon 7 through its action.
menu_command s e
# The instruction of individual mode, in the first line of the design's lines, through the same
# queries.
"$python" "$here/atspi_text.py" "$program_pid" \
  $'保存したいＩＣＯ画像をクリック選択\nしてから「保存実行」をクリックして\nください。\ne\nm\no\n4' \
  >"$out/text-individual.txt" 2>&1
code=$?
tail -5 "$out/text-individual.txt"
[ "$code" -eq 0 ] || fail "the text queries in individual mode (all in $out/text-individual.txt) did not answer"
"$python" "$here/atspi_tree.py" pick "$program_pid" >"$out/pick.txt" 2>&1
code=$?
cat "$out/pick.txt"
[ "$code" -eq 0 ] || fail "picking icon 7 through AT-SPI (above) did not work"
# The marker above icon 7 (column 6 of row 0), on the white board.
expect_screen "icon7-picked" "320,108=FF0000" "40,108=FFFFFF"

# 3. The save button, the name typed into the Save dialog's name box, which tells of each
#    character as it comes and then answers every text query on it (and on every other text of
#    the dialog) at once, with its whole text; the file.
click_client 450 50
save_title="個別保存：保存ホルダーと保存ファイル名を指定してください。"
focus_file_dialog "$save_title" "個別保存"
"$python" "$here/atspi_text.py" --window "$save_title" --type "$saved/seven" "$program_pid" "$saved/seven" \
  >"$out/text-save-dialog.txt" 2>&1
code=$?
tail -5 "$out/text-save-dialog.txt"
[ "$code" -eq 0 ] || fail "the Save dialog's text queries (all in $out/text-save-dialog.txt) did not answer as they should"
close_file_dialog "$save_title" "個別保存" "save-dialog"
wait_until 20 test -s "$saved/seven.ico" || fail "no seven.ico: $(ls -A "$saved" | tr '\n' ' ')"
cmp -s "$saved/seven.ico" "$fixtures/golden/pe32/icons120.dll.6.ico" ||
  fail "seven.ico ($(stat -c %s "$saved/seven.ico") bytes) is not the platform's file for icon 7"

# 4. File > Exit.
exit_from_menu
echo "PASS: the tree read through AT-SPI (names, roles, values, states; fifty list items), icon 7 picked" \
  "by its action and announced, saved as the platform's 766 bytes; exit code 0; artefacts in $out"
