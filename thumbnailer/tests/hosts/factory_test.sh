#!/usr/bin/env bash
# GNOME's thumbnail factory with the unpacked package: the package's files lie under /usr in a
# private mount namespace (the factory's bubblewrap shows the thumbnailer only /usr), the factory
# finds morvane.thumbnailer through XDG_DATA_DIRS, which names only the unpacked package, and a
# private HOME and cache receive the thumbnails of a DLL, a program and a 16-bit program. The
# factory reads its settings (thumbnailers disabled by the user) from the system's schemas, kept
# in memory, and GdkPixbuf tells image formats by the system's MIME database, which a second data
# folder holding only it provides: no other thumbnailer of the machine is seen.
#   factory_test.sh <unpacked-package> <fixtures> <work>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
host_test_arguments "$@"
command -v bwrap >/dev/null || skip "bubblewrap (bwrap) is not installed; GNOME's factory needs it"
require_bwrap_namespaces
require_private_usr "$root"
require_gi GnomeDesktop:4.0 GdkPixbuf:2.0
rm -rf "$work"
mkdir -p "$work/home" "$work/files" "$work/system"
ln -s /usr/share/mime "$work/system/mime"
cp "$fixtures/pe32/icons7.dll" "$work/files/library.dll"
cp "$fixtures/pe32/icons1.exe" "$work/files/program.exe"
cp "$fixtures/ne/named.exe" "$work/files/old16.exe"
with_package_in_usr "$root" env -i ${G_MESSAGES_DEBUG:+G_MESSAGES_DEBUG=$G_MESSAGES_DEBUG} PATH=/usr/bin:/bin HOME="$work/home" XDG_CACHE_HOME="$work/home/cache" \
  XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_DIRS="$root/usr/share:$work/system" \
  GSETTINGS_SCHEMA_DIR=/usr/share/glib-2.0/schemas GSETTINGS_BACKEND=memory \
  "$python" "$here/factory_thumbnails.py" \
  "$work/files/library.dll:application/x-msdownload" \
  "$work/files/program.exe:application/vnd.microsoft.portable-executable" \
  "$work/files/old16.exe:application/x-ms-dos-executable"
# Nothing went to the failed thumbnails, and the files' folder holds only the files.
[ ! -e "$work/home/cache/thumbnails/fail" ] || fail "failed thumbnails: $(find "$work/home/cache/thumbnails/fail" -type f)"
[ "$(ls "$work/files" | tr '\n' ' ')" = "library.dll old16.exe program.exe " ] || fail "the files' folder holds $(ls "$work/files")"
rm -rf "$work"
