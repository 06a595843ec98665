#!/usr/bin/env bash
# Builds the Debian package from a finished build and unpacks it (dpkg-deb -x, never installing
# it into this machine's system) into <dest>, for the thumbnailer's host tests.
#   unpack_package.sh <build> <dest>
set -euo pipefail
build=$(cd "$1" && pwd)
dest=$2
rm -rf "$dest" "$dest.deb"
mkdir -p "$dest.deb"
cpack --config "$build/CPackConfig.cmake" -B "$dest.deb" >"$dest.deb/cpack.log" 2>&1 || { cat "$dest.deb/cpack.log"; exit 1; }
deb=$(ls "$dest.deb"/morvane_*.deb)
dpkg-deb -x "$deb" "$dest"
rm -rf "$dest.deb"
test -x "$dest/usr/bin/morvane-thumbnailer"
echo "unpacked $(basename "$deb") into $dest"
