#!/usr/bin/env bash
# Our own additions end to end, by the keyboard alone: a folder opened with フォルダを開く, the
# selector to a file three levels down, the window of its first icon's images, and its 48-pixel
# image saved as a PNG, on the real program on a virtual display with the accessibility bus.
#
#   0. Run as root, the program and everything that talks to its buses run as the account
#      nobody, with a folder of its own (home, runtime folder, a copy of the display's cookie),
#      so that a file of mode 0 and a folder of mode 0700 owned by root cannot be read by the
#      program, as they could not for a user. The program's process is checked to run so.
#   1. A tree: icons7.dll at the top, multi.ico one level down, a copy of mixed.dll three levels
#      down, among a text file and a DLL without icons, a link back up (a loop), a FIFO, a file
#      that cannot be read and a folder that cannot be entered (both holding icons, both sorting
#      before the deep file, so that either, if read, would show in the list).
#   2. Alt+F, D opens the folder chooser; the tree's path and Return choose it. The first file is
#      shown (icons7.dll's slot 1 dark red, slot 50 empty); the file counter reads "1 / 3".
#   3. Tab to the selector, Up twice: the deep file is shown (mixed.dll's lime disc in slot 1),
#      the counter reads "3 / 3" and the status bar holds its path.
#   4. Tab to the board and Alt+Enter: the images window of icon 1. Right, Home choose the first
#      image, 48 x 48 at 32 bits; the AT-SPI tree names the list 画像一覧, its six images and the
#      buttons. Tab to PNG保存, Return, a name and Return save it.
#   5. The PNG's pixels, decoded by ImageMagick (libpng), equal those of the command line's PNG of
#      the same image and those of the command line's one-image icon decoded by ImageMagick's own
#      icon (bitmap) reader: 48 x 48, every channel of every pixel.
#   6. Alt+C closes the images window; Alt+F, E ends the program with exit code 0.
#
#   run_folder_images.sh <program> <fixtures> <artefact-dir>
set -uo pipefail

program="$1"
fixtures="$(cd "$2" && pwd)"
out="$3"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xauth xdotool xdpyinfo import convert mkfifo cmp
require_atspi

# 0. The account that runs the program, and its folder (removed at exit with the private one).
account_dir=$(mktemp -d "${TMPDIR:-/tmp}/morvane-e2e-account.XXXXXX") || fail "no folder for the program's account"
trap 'e2e_cleanup; chmod -R u+rwX "$account_dir" 2>/dev/null; rm -rf "$account_dir"' EXIT
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || skip "no setpriv (package util-linux) to run the program as nobody"
  id nobody >/dev/null 2>&1 || skip "no account nobody to run the program as"
  account_uid=$(id -u nobody)
  account_gid=$(id -g nobody)
  e2e_as=(setpriv --reuid="$account_uid" --regid="$account_gid" --clear-groups --)
  # Root's own folder, closed to others.
  closed_mode=0700
else
  closed_mode=0
  account_uid=$(id -u)
  account_gid=$(id -g)
fi
mkdir -m 0700 "$account_dir/home" "$account_dir/runtime" "$account_dir/saved"
chmod 0700 "$account_dir"

# 1. The tree, owned by this account; readable by all but for the two that nobody may read.
tree="$account_dir/tree"
mkdir -p "$tree/level1/level2/level3"
cp "$fixtures/pe32/icons7.dll" "$tree/a.dll"
echo "no icons" >"$tree/b.txt"
cp "$fixtures/ico/multi.ico" "$tree/level1/c.ico"
ln -s .. "$tree/level1/loop"
echo "notes" >"$tree/level1/level2/notes.txt"
mkfifo "$tree/level1/level2/pipe.dll"
cp "$fixtures/pe32/icons120.dll" "$tree/level1/level2/b-secret.dll"
chmod 0 "$tree/level1/level2/b-secret.dll"
mkdir "$tree/level1/level2/closed"
cp "$fixtures/pe32/icons7.dll" "$tree/level1/level2/closed/inner.dll"
cp "$fixtures/pe32/mixed.dll" "$tree/level1/level2/level3/deep.dll"
cp "$fixtures/pe32/icons0.dll" "$tree/level1/level2/level3/empty.dll"
chmod -R go+rX "$tree"
chmod 0 "$tree/level1/level2/b-secret.dll"
chmod "$closed_mode" "$tree/level1/level2/closed"
# Hidden from the program's account, truly: the premise of the skipped-files check.
if "${e2e_as[@]}" test -r "$tree/level1/level2/b-secret.dll" || "${e2e_as[@]}" test -x "$tree/level1/level2/closed"; then
  fail "the account $account_uid can read the files hidden from it"
fi
chown -R "$account_uid:$account_gid" "$account_dir/home" "$account_dir/runtime" "$account_dir/saved"
chown "$account_uid:$account_gid" "$account_dir"

start_xvfb
# The display's cookie, a copy that only the program's account reads; the buses of that account.
cp "$XAUTHORITY" "$account_dir/Xauthority"
chown "$account_uid:$account_gid" "$account_dir/Xauthority"
chmod 0600 "$account_dir/Xauthority"
export XAUTHORITY="$account_dir/Xauthority" HOME="$account_dir/home" XDG_RUNTIME_DIR="$account_dir/runtime"
e2e_bus_dir="$account_dir"
start_atspi_buses

start_program "${e2e_as[@]}" "$program"
xdotool mousemove 1000 700
uids=$(sed -n 's/^Uid:[[:space:]]*//p' "/proc/$program_pid/status" | tr -s '\t ' ' ')
[ "$uids" = "$account_uid $account_uid $account_uid $account_uid" ] ||
  fail "the program runs with the user ids '$uids', not $account_uid"
note_step "the program (process $program_pid) runs as the user $account_uid"

# The program's texts through AT-SPI, as its own account reads them: each of $@ held whole by
# one of the main window's text controls.
expect_texts() {
  local name="$1"
  shift
  "${e2e_as[@]}" "$python" "$here/atspi_text.py" "$program_pid" "$@" >"$out/$name.txt" 2>&1 ||
    { cat "$out/$name.txt"; fail "$name: the texts above do not hold $*"; }
}

# Slot 1 and slot 50 at the point 16, 16 of their icons: icons7.dll's icon 1 is dark red, slot 50
# of a file of seven icons is the white board; mixed.dll's icon 1 is a lime disc.
slot1="40,130"
slot50="472,322"

# 2. File > Open a folder by its access keys; the path and Return.
menu_command f d opens
answer_file_dialog "アイコンを探すフォルダの選択" "フォルダの選択" "$tree" "folder-typed"
expect_screen "first-file-shown" "$slot1=800000" "$slot50=FFFFFF"
expect_texts "first-file-texts" "1 / 3"

# 3. The selector by the keyboard: two files on, three levels down.
focus_main
xdotool key --delay 60 Tab Tab
shot "selector-focused"
xdotool key --delay 60 Up Up
expect_screen "deep-file-shown" "$slot1=00FF00"
expect_texts "deep-file-texts" "3 / 3"
"${e2e_as[@]}" "$python" - "$here" "$program_pid" >"$out/status-bar.txt" 2>&1 <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from atspi_tree import Atspi, children, main_window, name, role, walk
Atspi.init()
window = main_window(int(sys.argv[2]))
bars = [n for _, n in walk(window) if role(n) == "status bar"] if window is not None else []
print("\n".join(f"{role(bar)} {name(bar)!r}: {[(role(c), name(c)) for c in children(bar)]}" for bar in bars))
PY
grep -qi "/level1/level2/level3/deep.dll')" "$out/status-bar.txt" ||
  { cat "$out/status-bar.txt"; fail "the status bar (above) does not hold the deep file's path"; }

# 4. Tab to the board, Alt+Enter on its framed icon 1: the images window.
xdotool key --delay 80 Tab
sleep 0.3
shot "board-focused"
open_images_window

xdotool key --delay 100 Right Home
# The keys may still be on their way on a loaded machine: the tree is read until it holds.
images_tree_holds() {
  "${e2e_as[@]}" "$python" "$here/atspi_tree.py" images "$program_pid" 6 1 >"$out/images-tree.txt" 2>&1
}
wait_until 30 images_tree_holds
code=$?
cat "$out/images-tree.txt"
[ "$code" -eq 0 ] || fail "the images window's accessibility tree (above) is not as it should be"
grep -q "^image 1: '画像 1 / 6、48 × 48、32ビット ビットマップ、" "$out/images-tree.txt" ||
  fail "the chosen image is not the 48-pixel 32-bit bitmap"
shot "image-48-chosen"

xdotool key --delay 100 Tab Return
save_title="PNG保存：保存ホルダーと保存ファイル名を指定してください。"
wait_until 15 find_window "$save_title" "PNG保存" || fail "Return on PNG保存 opened no Save dialog"
answer_file_dialog "$save_title" "PNG保存" "$account_dir/saved/img48" "png-save-dialog"
wait_until 20 test -s "$account_dir/saved/img48.png" || fail "no img48.png: $(ls -A "$account_dir/saved" | tr '\n' ' ')"
cp "$account_dir/saved/img48.png" "$saved/img48.png"
shot "png-saved"

# 5. The pixels, each decoded to 8-bit RGBA by ImageMagick: the saved PNG, the command line's PNG
# of the same image (the bitmap decoder's answer) and its one-image icon (the icon's own 32-bit
# bitmap, read by ImageMagick's icon reader).
cli="$out/cli"
rm -rf "$cli"
mkdir -p "$cli"
for format in png ico; do
  "$program" --extract --index 0 --size 48 --format "$format" --output "$cli" --prefix cli48 --digits 0 \
    "$tree/level1/level2/level3/deep.dll" >/dev/null 2>&1 || fail "the command line wrote no $format of icon 1 at 48 pixels"
done
timeout 20 convert "png:$saved/img48.png" -depth 8 rgba:"$cli/saved.rgba" || fail "ImageMagick cannot read img48.png"
timeout 20 convert "png:$cli/cli48.png" -depth 8 rgba:"$cli/cli-png.rgba" || fail "ImageMagick cannot read cli48.png"
timeout 20 convert "ico:$cli/cli48.ico[0]" -depth 8 rgba:"$cli/cli-ico.rgba" || fail "ImageMagick cannot read cli48.ico"
[ "$(timeout 10 identify -format '%w x %h' "png:$saved/img48.png")" = "48 x 48" ] || fail "img48.png is not 48 x 48"
[ "$(timeout 10 identify -format '%w x %h %[bit-depth]' "ico:$cli/cli48.ico[0]")" = "48 x 48 8" ] ||
  fail "the one-image icon is not 48 x 48 at 8 bits a channel"
compared=$("$python" - "$cli/saved.rgba" "$cli/cli-png.rgba" "$cli/cli-ico.rgba" 2>&1 <<'PY'
import sys
saved, *others = (open(path, "rb").read() for path in sys.argv[1:])
if len(saved) != 48 * 48 * 4:
    sys.exit(f"img48.png decodes to {len(saved)} bytes, not 48 x 48 RGBA")
for label, other in zip(("the command line's PNG", "the icon's bitmap"), others):
    pixels = [(i % 48, i // 48) for i in range(48 * 48) if saved[4 * i:4 * i + 4] != other[4 * i:4 * i + 4]]
    if len(other) != len(saved) or pixels:
        x, y = pixels[0] if pixels else (0, 0)
        sys.exit(f"img48.png differs from {label} at {len(pixels)} pixels, the first at {x},{y}:"
                 f" {saved[4 * (48 * y + x):][:4].hex()} against {other[4 * (48 * y + x):][:4].hex()}")
opaque = sum(1 for i in range(48 * 48) if saved[4 * i + 3] == 255)
clear = sum(1 for i in range(48 * 48) if saved[4 * i + 3] == 0)
centre = saved[4 * (48 * 24 + 24):][:4].hex()
print(f"{opaque} opaque, {clear} transparent, centre {centre}")
PY
) || fail "the saved pixels: $compared"
# The image itself: a magenta disc on a transparent ground, some of each.
case "$compared" in
  *" centre ff00ffff") ;;
  *) fail "img48.png's pixels are not the fixture's 48-pixel image: $compared" ;;
esac
note_step "img48.png, the command line's PNG and the icon's bitmap hold the same 48 x 48 pixels: $compared"

# 6. Close the images window by its access key, then File > Exit.
timeout 10 xdotool windowfocus --sync "$images_window" || fail "cannot focus the images window again"
xdotool key alt+c
wait_until 10 window_gone "$images_title" "アイコンの画像" || fail "Alt+C did not close the images window"
exit_from_menu
echo "PASS: as the user $account_uid, by the keyboard alone: the folder $tree opened (3 of its files" \
  "with icons; the loop, the FIFO, the files without icons and the two unreadable ones left out), the" \
  "selector stepped to the file three levels down, Alt+Enter opened its icon 1's images, the 48-pixel" \
  "image saved as img48.png, whose pixels equal the command line's PNG and the icon's 32-bit bitmap as" \
  "ImageMagick decodes them ($compared); the list, its images and buttons named through AT-SPI;" \
  "exit code 0; artefacts in $out"
