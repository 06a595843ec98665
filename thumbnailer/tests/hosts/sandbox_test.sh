#!/usr/bin/env bash
# The thumbnailer inside GNOME's sandbox, started with the arguments that Debian 12's thumbnail
# factory (gnome-desktop 43's thumbnail script) gives bubblewrap: /usr and ld.so.cache read-only,
# the merged-/usr links or binds it makes for /bin, /lib, /lib64 and /sbin, the font cache and
# /etc/alternatives read-only, a writable folder of the user's cache for GStreamer's registry, a
# fresh /proc and /dev, every namespace unshared, its seccomp filter, a folder of the factory's
# bound at /tmp and the input bound read-only at /tmp/gnome-desktop-file-to-thumbnail.<ext>; no
# HOME and no display.
# The package's files lie under /usr in a private mount namespace of this test. The run must
# leave exactly its output in that folder (and the input's mount point, which the factory
# removes) and nothing in GStreamer's, and nothing at all when the file has no icon.
#   sandbox_test.sh <unpacked-package> <fixtures> <work>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
host_test_arguments "$@"
command -v bwrap >/dev/null || skip "bubblewrap (bwrap) is not installed"
require_bwrap_namespaces
require_private_usr "$root"
require_gi GdkPixbuf:2.0
"$python" -c "import seccomp" 2>/dev/null || skip "python3-seccomp is not installed (it writes GNOME's seccomp filter)"
rm -rf "$work"
mkdir -p "$work/gstreamer-1.0"
"$python" "$here/gnome_seccomp.py" "$work/filter.bpf"

# The run, in the namespace: prints the folder's names after it, one a line, and the status.
cat >"$work/run.sh" <<'INNER'
set -u
input=$1 size=$2 outdir=$3 filter=$4 gst=$5
ext=${input##*.}
args=(bwrap --ro-bind /usr /usr --ro-bind-try /etc/ld.so.cache /etc/ld.so.cache)
for dir in bin lib64 lib sbin; do
  [ -e "/$dir" ] || continue
  if [ "$(stat -L -c %d:%i "/$dir")" = "$(stat -L -c %d:%i "/usr/$dir" 2>/dev/null)" ]; then
    args+=(--symlink "/usr//$dir" "/$dir")
  else
    args+=(--ro-bind "/$dir" "/$dir")
  fi
done
args+=(--ro-bind-try /var/cache/fontconfig /var/cache/fontconfig
       --setenv GST_REGISTRY_1_0 "$gst/gstreamer-1.0.registry" --bind "$gst" "$gst" --ro-bind-try /etc/alternatives /etc/alternatives
       --proc /proc --dev /dev --chdir / --setenv GIO_USE_VFS local --unshare-all --die-with-parent
       --bind "$outdir" /tmp --ro-bind "$input" "/tmp/gnome-desktop-file-to-thumbnail.$ext" --seccomp 9
       morvane-thumbnailer -s "$size" "/tmp/gnome-desktop-file-to-thumbnail.$ext" /tmp/gnome-desktop-thumbnailer.png)
env -i PATH=/usr/bin:/bin "${args[@]}" 9<"$filter"
echo "status $?"
INNER

checked=0
run() {  # run <input> <size>: the folder's names and the status, in $work/names
  local outdir
  outdir=$(mktemp -d "$work/gnome-desktop-thumbnailer-XXXXXX")
  with_package_in_usr "$root" bash "$work/run.sh" "$1" "$2" "$outdir" "$work/filter.bpf" "$work/gstreamer-1.0" >"$work/status" 2>"$work/stderr" || true
  status=$(sed -n 's/^status //p' "$work/status")
  names=$(cd "$outdir" && find . -mindepth 1 | sort | tr '\n' ' ')
  [ -z "$(ls -A "$work/gstreamer-1.0")" ] || fail "$1: written into GStreamer's folder: $(ls -A "$work/gstreamer-1.0")"
  [ -z "$(sed '/^morvane-thumbnailer: .*: no icon$/d' "$work/stderr")" ] || fail "$1: the sandbox said: $(cat "$work/stderr")"
  last=$outdir
}

for input in pe32/icons7.dll pe64/icons7.dll pe32/icons1.exe ne/icons3.dll ne/named.exe; do
  for size in 128 256; do
    run "$fixtures/$input" "$size"
    ext=${input##*.}
    [ "$status" = 0 ] || fail "$input at $size: status $status: $(cat "$work/stderr")"
    [ "$names" = "./gnome-desktop-file-to-thumbnail.$ext ./gnome-desktop-thumbnailer.png " ] ||
      fail "$input at $size: the folder holds $names"
    [ ! -s "$last/gnome-desktop-file-to-thumbnail.$ext" ] || fail "$input: something was written into the input's mount point"
    "$python" "$here/thumbnail_pixels.py" "$last/gnome-desktop-thumbnailer.png" "$size" || fail "$input at $size: wrong pixels"
    checked=$((checked + 1))
  done
done

# A palette PNG icon, whose chunks the thumbnailer reads through libpng, opened in the sandbox.
"$python" "$here/palette_icon.py" write "$work/palette.ico"
for size in 128 256; do
  run "$work/palette.ico" "$size"
  [ "$status" = 0 ] || fail "palette.ico at $size: status $status: $(cat "$work/stderr")"
  [ "$names" = "./gnome-desktop-file-to-thumbnail.ico ./gnome-desktop-thumbnailer.png " ] ||
    fail "palette.ico at $size: the folder holds $names"
  "$python" "$here/palette_icon.py" check "$last/gnome-desktop-thumbnailer.png" "$size" || fail "palette.ico at $size: wrong pixels"
  checked=$((checked + 1))
done

# No icon: a Linux library, a text file; nothing is written.
for input in /usr/lib/x86_64-linux-gnu/libc.so.6 "$fixtures/src/dllmain.c" "$fixtures/pe32/icons0.dll"; do
  [ -f "$input" ] || continue
  run "$input" 128
  ext=${input##*.}
  [ "$status" = 1 ] || fail "$input: status $status"
  [ "$names" = "./gnome-desktop-file-to-thumbnail.$ext " ] || fail "$input: the folder holds $names"
  checked=$((checked + 1))
done
rm -rf "$work"
echo "PASS: $checked runs in GNOME's bubblewrap sandbox wrote their thumbnail and nothing else (nothing for files without an icon)"
