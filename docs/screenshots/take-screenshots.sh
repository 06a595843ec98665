#!/usr/bin/env bash
# Makes the screenshots in this folder: the main window, the help window, a page of real icons
# on a coloured board, individual mode, the About box, a focused scroll bar and the serial boxes
# after a change made by the keyboard, the board with the keyboard's focus frame, the Japanese Open dialog and question before a file is
# replaced, and a one-line error box, of the real program on a virtual display (1024 x 768, no window
# manager, so the pictures show what Qt draws inside the window frame: the menu bar and the
# client area).
#
#   docs/screenshots/take-screenshots.sh <program> [fixtures]   e.g. build/app/morvane tests/fixtures
#
# The icons come from <fixtures>/pe32/icons120.dll (default: tests/fixtures of this tree).
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$(cd "${2:-$here/../../tests/fixtures}" && pwd)"

exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
program_pid=""
trap 'kill $program_pid $xvfb_pid 2>/dev/null; wait 2>/dev/null' EXIT
read -r -t 10 -u "$display_fd" display_number
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb

window_named() {  # $1 exact title, $2 search pattern; polls for up to 10 s
  local w i
  for i in $(seq 200); do
    for w in $(xdotool search --onlyvisible --name "$2" 2>/dev/null); do
      [ "$(xdotool getwindowname "$w")" = "$1" ] && { echo "$w"; return 0; }
    done
    sleep 0.05
  done
  return 1
}

"$program" &
program_pid=$!
main=$(window_named "Morvane.exe Ver 2.0 / 2001.11" "Morvane.exe Ver")
sleep 0.3  # let the first paint finish
import -window "$main" "$here/main-window.png"

xdotool windowfocus --sync "$main"
xdotool key alt+h
sleep 0.2
xdotool key h
help=$(window_named "Morvane.exe　使用説明" "使用説明")
sleep 0.3
import -window "$help" "$here/help-window.png"

# "戻　る" on the help window hides it again.
xdotool mousemove --window "$help" 392 27 click 1
for i in $(seq 100); do
  xdotool search --onlyvisible --name "使用説明" >/dev/null 2>&1 || break
  sleep 0.05
done
mousemove_away() { xdotool mousemove 1000 750; }
mousemove_away

# File > Open (Alt+F, O), the fixture's path typed into the dialog, then the black board
# (Background colour > Black: Alt+C, K).
xdotool windowfocus --sync "$main"
xdotool key alt+f
sleep 0.2
xdotool key o
dialog=$(window_named "アイコン取り出しファイルの選択" "アイコン取り出し")
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 5 "$fixtures/pe32/icons120.dll"
# Return may first close the name completer's list; press it until the dialog goes.
for i in $(seq 20); do
  xdotool search --onlyvisible --name "アイコン取り出し" >/dev/null 2>&1 || break
  xdotool key Return
  sleep 0.3
done
xdotool windowfocus --sync "$main"
xdotool key alt+c
sleep 0.2
xdotool key k
sleep 0.5
import -window "$main" "$here/icons-on-board.png"

# Save mode > Individual (Alt+S, E): the instruction in Memo4 beside the save button.
xdotool windowfocus --sync "$main"
xdotool key alt+s
sleep 0.2
xdotool key e
sleep 0.5
import -window "$main" "$here/individual-mode.png"

# Help > Version information (Alt+H, V): the About box, centred on the screen.
xdotool key alt+h
sleep 0.2
xdotool key v
about=$(window_named "Morvane File" "Morvane File")
sleep 0.3
import -window "$about" "$here/about-box.png"
xdotool windowfocus --sync "$about"
xdotool key Return
sleep 0.3

# The keyboard: batch mode again (Alt+S, A); Tab three times from the icon count past the file
# counter and the board to the width bar, which shows its focus frame, and Right: width 4. Tab
# to the start bar and Right: start 1. Both serial boxes show their numbers whole.
menu_key() {  # Alt+$1, then $2, with the main window focused
  xdotool windowfocus --sync "$main"
  xdotool key "alt+$1"
  sleep 0.2
  xdotool key "$2"
  sleep 0.3
}
menu_key s a
xdotool key --delay 100 Tab Tab Tab Right
sleep 0.3
import -window "$main" "$here/focused-scroll-bar.png"
xdotool key --delay 100 Tab Right
sleep 0.3
import -window "$main" "$here/serial-boxes-after-change.png"

# The board by the keyboard (our own addition): Shift+Tab twice from the start bar to the board,
# then Right three times and Down: the focus frame round icon 14.
xdotool key --delay 100 shift+Tab shift+Tab Right Right Right Down
sleep 0.3
import -window "$main" "$here/focused-board.png"

# Qt's dialogs in Japanese: the Open dialog (Alt+F, O), closed with Esc.
work=$(mktemp -d /tmp/shots.XXXXXX)
trap 'kill $program_pid $xvfb_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
menu_key f o
dialog=$(window_named "アイコン取り出しファイルの選択" "アイコン取り出し")
xdotool windowfocus --sync "$dialog"
sleep 0.5
import -window "$dialog" "$here/open-dialog-ja.png"
xdotool key Escape
sleep 0.3

# The question before a file is replaced: individual mode (Alt+S, E), "保存実行" (the first
# icon, as nothing was picked), the name of a file that is there.
: >"$work/pic.ico"
menu_key s e
save_button() { xdotool mousemove --window "$main" 456 74 click 1; }  # client (456, 52)
save_button
dialog=$(window_named "個別保存：保存ホルダーと保存ファイル名を指定してください。" "個別保存")
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 5 "$work/pic.ico"
xdotool key Return
sleep 0.3
# The question has the dialog's title: it is the other window of that name.
question=""
for i in $(seq 200); do
  for w in $(xdotool search --onlyvisible --name "個別保存" 2>/dev/null); do [ "$w" != "$dialog" ] && question=$w; done
  [ -n "$question" ] && break
  sleep 0.05
done
sleep 0.3
import -window "$question" "$here/overwrite-question-ja.png"
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3

# A one-line error box: in batch mode, a name in a folder where no file can be made (/proc).
menu_key s a
save_button
dialog=$(window_named "全数保存：保存ホルダーと保存ファイル名の固定部を指定してください。" "全数保存")
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool type --delay 5 "/proc/x"
xdotool key Return
error=$(window_named "Morvane File" "Morvane File")
sleep 0.3
import -window "$error" "$here/error-box.png"
xdotool windowfocus --sync "$error"
xdotool key Return
sleep 0.3

menu_key f e
wait "$program_pid"
program_pid=""
echo "written: $here/main-window.png $here/help-window.png $here/icons-on-board.png $here/individual-mode.png" \
  "$here/about-box.png $here/focused-scroll-bar.png $here/serial-boxes-after-change.png $here/focused-board.png" \
  "$here/open-dialog-ja.png" \
  "$here/overwrite-question-ja.png $here/error-box.png"
