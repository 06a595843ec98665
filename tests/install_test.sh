#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what the desktop needs to list the program.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/morvane" ] || fail "the program is not installed"
desktop="$prefix/share/applications/morvane.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'Type=Application' "$desktop" || fail "the entry is not an application"
grep -qx 'Exec=morvane' "$desktop" || fail "Exec must start the program without a field code"
# The menu and the task bar name the program by the application's title, in every language, and
# StartupWMClass names the window class of the program's windows (the e2e test reads it there).
grep -qx 'Name=Morvane File' "$desktop" || fail "the entry's name is not the application's title: $(grep '^Name' "$desktop")"
! grep -q '^Name\[' "$desktop" || fail "a localised name replaces the title: $(grep '^Name\[' "$desktop")"
grep -qx 'StartupWMClass=morvane' "$desktop" || fail "StartupWMClass does not name the window class 'morvane'"
grep -q '^GenericName\[ja\]=' "$desktop" || fail "no Japanese description"
grep -q '^Categories=.*;' "$desktop" || fail "no categories"
grep -qx 'Icon=morvane' "$desktop" || fail "the entry names no icon"
icon="$prefix/share/icons/hicolor/32x32/apps/morvane.png"
[ -f "$icon" ] || fail "no icon in the icon theme"
# A PNG signature and a 32 x 32 header.
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the icon is no PNG"
[ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "0 0 0 32 0 0 0 32" ] || fail "the icon is not 32 x 32"
echo "installed: program, desktop entry \"Morvane File\" (window class morvane), 32x32 icon"
