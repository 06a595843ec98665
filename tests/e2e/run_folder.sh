#!/usr/bin/env bash
# Our own addition, フォルダを開く, by the keyboard alone on the real program on a virtual display.
#
#   1. A tree of three levels is made: icons7.dll at the top, multi.ico one level down and
#      icons120.dll three levels down, among files without icons, a link back up (a loop), a
#      FIFO (which a scan that opened it would hang on) and, when not run as root, a file that
#      cannot be read.
#   2. Alt+F, D opens the folder chooser; the tree's path typed into its name box and Return
#      choose it. The scan finds the three files: the first, icons7.dll, is shown (its seven
#      icons: slot 1 filled, slot 50 empty). The folder is typed in full and taken at once,
#      whatever the chooser's list still shows.
#   3. Tab to the file selector and Up twice: the file three levels down is shown, its 120 icons
#      fill the board's fifty slots.
#   4. Alt+F, E ends the program with exit code 0.
#
#   run_folder.sh <program> <fixtures> <artefact-dir>
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
. "$(dirname "$0")/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xdotool xdpyinfo import convert mkfifo

tree="$out/tree"
rm -rf "$tree"
mkdir -p "$tree/level1/level2/level3"
cp "$fixtures/pe32/icons7.dll" "$tree/a.dll"
echo "no icons" >"$tree/b.txt"
cp "$fixtures/ico/multi.ico" "$tree/level1/c.ico"
echo "notes" >"$tree/level1/level2/notes.txt"
cp "$fixtures/pe32/icons120.dll" "$tree/level1/level2/level3/deep.dll"
ln -s .. "$tree/level1/loop"
mkfifo "$tree/level1/level2/pipe.dll"
if [ "$(id -u)" -ne 0 ]; then
  cp "$fixtures/pe32/icons7.dll" "$tree/level1/secret.dll"
  chmod 0 "$tree/level1/secret.dll"
fi

start_xvfb
start_program "$program"
xdotool mousemove 1000 700

keys() {
  focus_main
  xdotool key --delay 60 "$@"
}

# Slot 1 (client 24 .. 56, 114 .. 146) and slot 50 (456 .. 488, 306 .. 338) at the point 16, 16
# of their icons: the fixtures' icons take their colour from their index, icon 1 dark red and
# icon 50 grey; an empty slot shows the white board.
slot1="40,130"
slot50="472,322"

# 2. File > Open a folder by its access keys; the path and Return.
menu_command f d opens
title="アイコンを探すフォルダの選択"
answer_file_dialog "$title" "フォルダの選択" "$tree" "folder-typed"
expect_screen "first-file-shown" "$slot1=800000" "$slot50=FFFFFF"

# 3. The selector by the keyboard: two files on, three levels down.
keys Tab Tab
shot "selector-focused"
keys Up Up
expect_screen "deep-file-shown" "$slot1=800000" "$slot50=808080"

# 4. File > Exit.
exit_from_menu
echo "PASS: by the keyboard alone, chose the folder $tree in the folder chooser; its first file" \
  "with icons was shown, and the selector stepped to the file three levels down, whose 120 icons" \
  "filled the board; exit code 0; screenshots in $out"
