#!/usr/bin/env bash
# Our own addition, the window of an icon's images, on the real program on a virtual display
# with the accessibility bus, by the keyboard alone: no pointer moves and no button is clicked.
#
#   1. Started with mixed.dll on the command line. Tab twice from the icon count, past the file
#      counter, to the board; its focus frame is round icon 1. Alt+Enter opens the window of its
#      images, "Morvane.exe　アイコンの画像", with the keyboard focus on its list of images.
#   2. Right, then Home: the first image, 48 x 48 at 32 bits, is chosen. Read through AT-SPI
#      (atspi_tree.py images): the list "画像一覧" of six images, each named for its number, the
#      first alone selected with its Copy action, and the buttons PNG保存, ICO保存, コピー and
#      閉じる by name.
#   3. Ctrl+C on the images: xclip, another program, reads the clipboard's image/png, byte for
#      byte what `morvane --extract --size 48 --format png` writes for icon 1, and its
#      image/vnd.microsoft.icon, what `--size 48 --format ico` writes.
#   4. Tab to PNG保存 and Return: the Save dialog; the name "img48" and Return: img48.png. Its
#      bytes are those that `morvane --extract --format png --size 48` writes for icon 1, and
#      its pixels, read by ImageMagick, are the image's own: 48 x 48, the disc's magenta at the
#      centre, transparent at the corner.
#   5. Alt+C closes the images window; Alt+F, E ends the program with exit code 0.
#
#   run_images.sh <program> <fixtures> <artefact-dir>
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xauth xdotool xdpyinfo import convert cmp xclip

start_xvfb_with_atspi
start_program "$program" "$fixtures/pe32/mixed.dll"
xdotool mousemove 1000 700
# Icon 1, a lime disc at the centre of the first slot: the file is on show.
expect_screen "started" "40,130=00FF00"

# 1. Tab to the board and Alt+Enter on its framed icon.
focus_main
xdotool key --delay 80 Tab Tab
sleep 0.3
shot "board-focused"
open_images_window

# 2. The first image chosen by the keys; the tree through AT-SPI.
xdotool key --delay 100 Right Home
sleep 0.3
"$python" "$here/atspi_tree.py" images "$program_pid" 6 1 >"$out/images-tree.txt" 2>&1
code=$?
cat "$out/images-tree.txt"
[ "$code" -eq 0 ] || fail "the images window's accessibility tree (above) is not as it should be"
grep -q "^image 1: '画像 1 / 6、48 × 48、32ビット ビットマップ、" "$out/images-tree.txt" ||
  fail "the chosen image is not the 48-pixel 32-bit bitmap"
shot "image-48-chosen"

# 3. Ctrl+C on the chosen image; another program reads the clipboard.
cli="$out/cli"
mkdir -p "$cli"
for kind in png ico; do
  "$program" --extract --index 0 --size 48 --format "$kind" --output "$cli" --prefix cli48 --digits 0 \
    "$fixtures/pe32/mixed.dll" >/dev/null 2>&1 || fail "the command line wrote no $kind of icon 1 at 48 pixels"
done
xdotool key ctrl+c
clipboard_has_image() {
  targets=$(timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null)
  grep -qx 'image/png' <<<"$targets" && grep -qx 'image/vnd.microsoft.icon' <<<"$targets"
}
wait_until 15 clipboard_has_image || fail "after Ctrl+C the clipboard lists: $(tr '\n' ' ' <<<"${targets:-nothing}")"
timeout 10 xclip -selection clipboard -t image/png -o >"$out/clipboard48.png" || fail "xclip read no image/png"
timeout 10 xclip -selection clipboard -t image/vnd.microsoft.icon -o >"$out/clipboard48.ico" ||
  fail "xclip read no image/vnd.microsoft.icon"
cmp "$out/clipboard48.png" "$cli/cli48.png" || fail "the clipboard's PNG differs from --size 48 --format png's"
cmp "$out/clipboard48.ico" "$cli/cli48.ico" || fail "the clipboard's icon file differs from --size 48 --format ico's"

# 4. Tab to PNG保存, Return, the name, Return.
xdotool key --delay 100 Tab Return
save_title="PNG保存：保存ホルダーと保存ファイル名を指定してください。"
wait_until 15 find_window "$save_title" "PNG保存" || fail "Return on PNG保存 opened no Save dialog"
answer_file_dialog "$save_title" "PNG保存" "$saved/img48" "png-save-dialog"
wait_until 20 test -s "$saved/img48.png" || fail "no img48.png: $(ls -A "$saved" | tr '\n' ' ')"
cmp -s "$saved/img48.png" "$cli/cli48.png" || fail "img48.png is not the command line's PNG of the 48-pixel image"
size=$(timeout 10 convert "$saved/img48.png" -format '%w x %h' info: 2>/dev/null)
[ "$size" = "48 x 48" ] || fail "img48.png is $size, not 48 x 48"
pixels=$(timeout 10 convert "$saved/img48.png" -format '%[hex:p{24,24}] %[fx:int(255*p{0,0}.a)]' info: 2>/dev/null)
[ "$pixels" = "FF00FFFF 0" ] || fail "img48.png's centre and corner are '$pixels', expected 'FF00FFFF 0'"
[ "$(timeout 10 convert "$saved/img48.png" rgba:- | sha256sum)" = "$(timeout 10 convert "$cli/cli48.png" rgba:- | sha256sum)" ] ||
  fail "img48.png's pixels differ from the command line's"
shot "png-saved"

# 5. Close the images window by its access key, then File > Exit.
timeout 10 xdotool windowfocus --sync "$images_window" || fail "cannot focus the images window again"
xdotool key alt+c
wait_until 10 window_gone "$images_title" "アイコンの画像" || fail "Alt+C did not close the images window"
exit_from_menu
echo "PASS: by the keyboard alone, Alt+Enter on the board opened icon 1's images; the 48-pixel image" \
  "chosen, copied (the clipboard's PNG and icon file the command line's bytes) and saved as img48.png" \
  "(the command line's bytes, its own pixels); its list, Copy action and buttons named through AT-SPI;" \
  "exit code 0; artefacts in $out"
