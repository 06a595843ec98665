#!/usr/bin/env bash
# A whole use of the real program on a virtual display, driven with keys and mouse presses as a
# person would:
#
#   1. File > Open: three fixture files typed into the Open dialog at once; file 1 (7 icons) shows.
#   2. The up arrow of the file selector steps to file 2 (99 icons).
#   3. The page arrow "↓" turns to page 2 (icons 50 to 98).
#   4. Background colour > Black.
#   5. Save mode > Individual; a press on the icon in column 3, row 2 of page 2 (icon 73) marks it.
#   6. "保存実行", the name "pick" typed into the Save dialog: pick.ico is written.
#   7. Save mode > Batch; width 3 -> 2 (left arrow of the width bar once), start 0 -> 5 (right
#      arrow of the start bar five times); "保存実行", the fixed part "batch" typed: every icon of
#      file 2 is written, index i as batch<(i + 5) mod 100, two digits>.ico, so the last four
#      wrap round to batch00 ... batch03 and no batch04.ico exists.
#   8. File > Exit: exit code 0.
#   9. The run's own home and configuration folder (HOME, XDG_CONFIG_HOME), empty at the start, is
#      empty still: the program keeps no settings, and neither do Qt's dialogs.
#
# What is shown is checked on the screen at fixed points of the board: the colour of an icon's
# body tells which icon a slot shows (the fixtures paint icon i with standard colour
# 1 + i mod 14), an empty slot and the gaps show the board's colour, and the selection marker is
# a red bar above the chosen icon. The files written are checked byte by byte: the names, 766
# bytes each, the corrected 62-byte header, the icon each one holds (the fixtures write the
# icon's index in binary in its top row) and no "$" file left behind.
#
# A screenshot of the screen is kept after each step in the artefact folder.
#
#   run_whole_use.sh <program> <fixtures> <artefact-dir>
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
. "$(dirname "$0")/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xdotool xdpyinfo import convert od cmp

start_xvfb
# A home and a configuration folder of the run's own, empty, in the private folder.
private_home
start_program "$program"

# Client-area points of the board. Slot k's icon covers x 24 + 48 (k mod 10) .. + 31 and
# y 114 + 48 (k div 10) .. + 31; its body is sampled at the middle (+16, +16).
body() { echo "$(( 40 + 48 * ($1 % 10) )),$(( 130 + 48 * ($1 / 10) ))"; }
gap="60,130"            # between the icons of slots 0 and 1: the board's colour
# The body colour of fixture icon i: standard colour 1 + i mod 14.
std_colours=(000000 800000 008000 808000 000080 800080 008080 C0C0C0 808080 FF0000 00FF00 FFFF00 0000FF FF00FF 00FFFF FFFFFF)
colour_of_icon() { echo "${std_colours[$(( 1 + $1 % 14 ))]}"; }
white=FFFFFF black=000000 red=FF0000

expect_screen "start" "$gap=$white" "$(body 0)=$white"

# 1. File > Open, three files named at once in the dialog's name field.
menu_command f o opens
dir="$fixtures/pe32"
answer_file_dialog "アイコン取り出しファイルの選択" "アイコン取り出し" \
  "\"$dir/icons7.dll\" \"$dir/icons99.dll\" \"$dir/icons120.dll\"" "open-dialog"
# File 1, icons7.dll: icons 0 to 6 in slots 0 to 6, slot 7 empty.
expect_screen "file1-shown" "$(body 0)=$(colour_of_icon 0)" "$(body 6)=$(colour_of_icon 6)" "$(body 7)=$white"

# 2. The up arrow (upper half of the selector at 140, 50, 17 x 25) steps to file 2, icons99.dll.
click_client 148 56
expect_screen "file2-shown" "$(body 7)=$(colour_of_icon 7)" "$(body 49)=$(colour_of_icon 49)"

# 3. "↓" (504, 304, 20 x 41) turns to page 2: icons 50 to 98 in slots 0 to 48, slot 49 empty.
click_client 514 324
expect_screen "page2-shown" "$(body 0)=$(colour_of_icon 50)" "$(body 48)=$(colour_of_icon 98)" "$(body 49)=$white"

# 4. Background colour > Black (Alt+C, K): the gaps and the empty slot turn black.
menu_command c k
expect_screen "board-black" "$gap=$black" "$(body 49)=$black" "$(body 0)=$(colour_of_icon 50)"

# 5. Save mode > Individual (Alt+S, E), then a press on slot 23 (column 3, row 2): icon 73. The
#    marker, a red bar 32 x 7, shows 1 pixel above that icon (client y 202 .. 208).
menu_command s e
click_client 184 226
expect_screen "icon-picked" "184,205=$red" "$(body 23)=$(colour_of_icon 73)"

# 6. "保存実行" (GroupBox2 at 168, 4; the button at 240, 24 in it, 97 x 49), the name "pick".
click_client 456 52
answer_file_dialog "個別保存：保存ホルダーと保存ファイル名を指定してください。" "個別保存" "$saved/pick" "individual-save-dialog"
files_saved() { [ "$(ls "$saved" | grep -c '\.ico$')" -ge "$1" ] && ! ls "$saved" | grep -q '\$$'; }
wait_until 15 files_saved 1 || fail "the individual save wrote nothing: $(ls "$saved")"
shot "individual-saved"

# 7. Save mode > Batch (Alt+S, A); the width bar (GroupBox2 + 160, 20; 73 x 25) one step left,
#    the start bar (GroupBox2 + 160, 48) five steps right; "保存実行", the fixed part "batch".
menu_command s a
click_client 333 36
for i in 1 2 3 4 5; do
  click_client 396 64
  sleep 0.1
done
shot "width2-start5"
click_client 456 52
answer_file_dialog "全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。" "全数保存" "$saved/batch" "batch-save-dialog"
wait_until 30 files_saved 100 || fail "the batch save wrote $(ls "$saved" | grep -c '^batch') files"
shot "batch-saved"

# 8. The files: pick.ico, and batchNN.ico for NN = (i + 5) mod 100 holding icon i, i = 0 .. 98.
declare -A icon_of=([pick.ico]=73)
for ((i = 0; i <= 98; i++)); do
  printf -v name 'batch%02d.ico' $(( (i + 5) % 100 ))
  icon_of[$name]=$i
done
names=("${!icon_of[@]}")
expected=$(printf '%s\n' "${names[@]}" | sort | tr '\n' ' ')
written=$(ls -A "$saved" | sort | tr '\n' ' ')
[ "$written" = "$expected" ] || fail "files written: $written"

header="00 00 01 00 01 00 20 20 10 00 00 00 00 00 e8 02 00 00 16 00 00 00 28 00 00 00 20 00 00 00 40 00 00 00 01 00 04 00 00 00 00 00 80 02 00 00 00 00 00 00 00 00 00 00 10 00 00 00 00 00 00 00"
# Checks the icon files against the fixture icon each must hold:
# their length, their first 62 bytes, and the icon itself. The top row of the picture (stored
# last, at 126 + 31 x 16) has the index's 16 bits in pixels 0 to 15, white (15) for 1 and black
# (0) for 0, two pixels a byte, the left one in the high half; the body pixel (16, 16) (row 15 as
# stored, byte 8) has entry 1 + index mod 14 of the fixtures' own table, which lists silver at 7
# and grey at 8; the saved file's table (the platform's) has them the other way round. One stat
# and one od read them all.
while read -r size name; do
  [ "$size" -eq 766 ] || fail "${name##*/} is $size bytes long"
done < <(cd "$saved" && stat -c '%s %n' "${names[@]}")
n=0
while read -r -a b; do
  name=${names[$n]}
  n=$((n + 1))
  [ "${b[*]:0:62}" = "$header" ] || fail "$name begins ${b[*]:0:62}"
  bits=0
  for ((x = 0; x < 16; x++)); do
    nibble=$(( 16#${b[622 + x / 2]} >> (x % 2 == 0 ? 4 : 0) & 15 ))
    case "$nibble" in
      15) bits=$(( bits * 2 + 1 )) ;;
      0) bits=$(( bits * 2 )) ;;
      *) fail "$name: pixel $x of the top row has colour $nibble, neither black nor white" ;;
    esac
  done
  [ "$bits" -eq "${icon_of[$name]}" ] || fail "$name holds icon $bits, expected icon ${icon_of[$name]}"
  body=$(( 16#${b[126 + 15 * 16 + 8]} >> 4 ))
  want=$(( 1 + bits % 14 ))
  case "$want" in 7) want=8 ;; 8) want=7 ;; esac
  [ "$body" -eq "$want" ] || fail "$name: the body of icon $bits has colour $body"
done < <(cd "$saved" && od -An -v -tx1 -w766 "${names[@]}")
[ "$n" -eq "${#names[@]}" ] || fail "read $n of ${#names[@]} files"
cmp -s "$saved/pick.ico" "$saved/batch78.ico" || fail "pick.ico differs from batch78.ico (both icon 73)"
note_step "files-checked"

# 9. File > Exit ends the program with exit code 0.
exit_from_menu

# 10. Nothing written under the configuration folder (Qt's file dialog, left to itself, keeps
#     its last folder and history in QtProject.conf there).
written=$(cd "$XDG_CONFIG_HOME" && find . -mindepth 1 | sort | tr '\n' ' ')
[ -z "$written" ] || fail "the program or its dialogs wrote into the configuration folder: $written"
note_step "configuration folder empty; the home holds: $(cd "$HOME" && find . -mindepth 1 -maxdepth 2 | sort | tr '\n' ' ')"
echo "PASS: opened 3 files, stepped to file 2, page 2, black board, saved icon 73 singly and 99 icons" \
  "as batch05 ... batch99, batch00 ... batch03 (766 bytes, corrected header, right icon each, no \$ file);" \
  "exit code 0; nothing in the configuration folder; screenshots in $out"
