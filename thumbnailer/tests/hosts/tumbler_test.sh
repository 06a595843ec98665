#!/usr/bin/env bash
# Tumbler (Thunar's thumbnail service) with the unpacked package, over a private D-Bus session:
# tumblerd finds morvane.thumbnailer through XDG_DATA_DIRS, which names the unpacked package (and
# a folder holding only the system's MIME database, which GdkPixbuf reads image formats by), and
# the program through PATH; a DLL, a program and a 16-bit program are queued at 128 (normal)
# and 256 (large) pixels, and their thumbnails land in a private HOME's cache. Tumbler runs
# thumbnailers without a sandbox, so no mount namespace is needed.
#   tumbler_test.sh <unpacked-package> <fixtures> <work>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
host_test_arguments "$@"
tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd /usr/lib/tumbler-1/tumblerd 2>/dev/null | head -1 || true)
[ -n "$tumblerd" ] || skip "tumbler is not installed"
command -v dbus-run-session >/dev/null || skip "dbus-run-session (dbus) is not installed"
require_gi Gio:2.0 GdkPixbuf:2.0
rm -rf "$work"
mkdir -p "$work/home" "$work/files" "$work/system"
ln -s /usr/share/mime "$work/system/mime"
cp "$fixtures/pe32/icons7.dll" "$work/files/library.dll"
cp "$fixtures/pe64/named.exe" "$work/files/program.exe"
cp "$fixtures/ne/named.exe" "$work/files/old16.exe"

cat >"$work/session.sh" <<'INNER'
set -u
tumblerd=$1 here=$2 work=$3 python=$4
"$tumblerd" >"$work/tumblerd.log" 2>&1 &
daemon=$!
trap 'kill $daemon 2>/dev/null; wait $daemon 2>/dev/null' EXIT
# tumblerd owns its name once it has loaded its plugins.
for _ in $(seq 100); do
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.thumbnails.Thumbnailer1 2>/dev/null | grep -q true && break
  kill -0 $daemon 2>/dev/null || { echo "tumblerd ended: $(cat "$work/tumblerd.log")"; exit 1; }
  sleep 0.1
done
status=0
for flavour in normal:128 large:256; do
  "$python" "$here/tumbler_thumbnails.py" "${flavour%%:*}" "${flavour##*:}" \
    "$work/files/library.dll:application/x-msdownload" \
    "$work/files/program.exe:application/x-ms-dos-executable" \
    "$work/files/old16.exe:application/x-dosexec" || status=1
done
exit $status
INNER
env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$work/home" XDG_CACHE_HOME="$work/home/cache" \
  XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_DIRS="$root/usr/share:$work/system" \
  GSETTINGS_BACKEND=memory \
  dbus-run-session -- bash "$work/session.sh" "$tumblerd" "$here" "$work" "$python" ||
  fail "tumbler: $(cat "$work/tumblerd.log" 2>/dev/null)"
[ ! -e "$work/home/cache/thumbnails/fail" ] || fail "failed thumbnails: $(find "$work/home/cache/thumbnails/fail" -type f)"
rm -rf "$work"
