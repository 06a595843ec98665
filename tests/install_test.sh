#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what the desktop needs to list the program, to
# offer it in "Open With" and to show it in a software centre: the desktop entry and its
# validator, the file types it takes (as the machine's shared-mime-info names the fixture files),
# the MIME rules it brings, the icon theme's sizes, the metainfo and its validator, and the manual page.
#   install_test.sh <build> [<fixtures>]
set -euo pipefail
build=$1
fixtures=${2:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
id=io.github.morvane.Morvane
[ -x "$prefix/bin/morvane" ] || fail "the program is not installed"
desktop="$prefix/share/applications/$id.desktop"
[ -f "$desktop" ] || fail "no desktop entry $id.desktop"
grep -qx 'Type=Application' "$desktop" || fail "the entry is not an application"
# The file manager's "Open With" passes the chosen files as separate arguments.
grep -qx 'Exec=morvane %F' "$desktop" || fail "Exec must start the program with the files (%F): $(grep '^Exec' "$desktop")"
# The menu and the task bar name the program by the application's title, in every language, and
# StartupWMClass names the window class of the program's windows (the e2e test reads it there).
grep -qx 'Name=Morvane File' "$desktop" || fail "the entry's name is not the application's title: $(grep '^Name' "$desktop")"
! grep -q '^Name\[' "$desktop" || fail "a localised name replaces the title: $(grep '^Name\[' "$desktop")"
grep -qx 'StartupWMClass=morvane' "$desktop" || fail "StartupWMClass does not name the window class 'morvane'"
grep -q '^GenericName\[ja\]=' "$desktop" || fail "no Japanese description"
grep -qx 'Icon=morvane' "$desktop" || fail "the entry names no icon"
# One main category, so that menus list the program once.
categories=$(sed -n 's/^Categories=//p' "$desktop")
main=0
for c in ${categories//;/ }; do
  case "$c" in AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility) main=$((main + 1)) ;; esac
done
[ "$main" -eq 1 ] || fail "the entry has $main main categories: $categories"
if command -v desktop-file-validate >/dev/null; then
  report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate is not clean: $report"
fi

# Every kind of file the program reads is offered under the type that this machine's
# shared-mime-info gives it, together with the file-name rules the program installs (which type
# *.dll, *.icl and *.mun as Windows executables, over libfm's rule that types *.dll as a Linux
# shared library): the fixtures, and copies of a PE and an NE DLL as icon libraries and of a PE
# DLL as a resource file.
types=";$(sed -n 's/^MimeType=//p' "$desktop")"
mimexml="$prefix/share/mime/packages/$id.xml"
[ -f "$mimexml" ] || fail "no MIME rules $id.xml"
grep -q 'pattern="\*\.icl"' "$mimexml" && grep -q 'pattern="\*\.mun"' "$mimexml" && grep -q 'pattern="\*\.dll"' "$mimexml" ||
  fail "the MIME rules do not name *.dll, *.icl and *.mun"
case "$types" in *";application/x-sharedlib;"*) fail "the entry offers the program for every Linux shared library" ;; esac
if [ -n "$fixtures" ] && command -v gio >/dev/null && command -v update-mime-database >/dev/null; then
  update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database refuses the MIME rules"
  data_dirs="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share/:/usr/share/}"
  type_of() { XDG_DATA_DIRS=$data_dirs gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
  libraries="$prefix/libraries"
  mkdir "$libraries"
  cp "$fixtures/pe32/icons7.dll" "$libraries/pe.icl"
  cp "$fixtures/ne/icons3.dll" "$libraries/ne.icl"
  cp "$fixtures/pe32/icons120.dll" "$libraries/shell32.dll.mun"
  for f in "$fixtures"/pe32/icons7.dll "$fixtures"/pe32/icons1.exe "$fixtures"/pe64/named.exe "$fixtures"/ne/icons3.dll \
           "$fixtures"/ico/multi.ico "$fixtures"/ico/png256.ico "$fixtures"/ico/arrow.cur "$libraries"/*; do
    type=$(type_of "$f")
    [ -n "$type" ] || fail "gio names no type for $f"
    case "$types" in *";$type;"*) ;; *) fail "$f is $type, which the entry does not list: $types" ;; esac
  done
  # A Linux shared library keeps its type, which the program is not offered for.
  for lib in /lib/*/libc.so.6 /usr/lib/*/libc.so.6; do
    [ -f "$lib" ] || continue
    type=$(type_of "$lib")
    case "$types" in *";$type;"*) fail "$lib is $type, which the entry lists" ;; esac
    break
  done
fi

# The icon in the hicolor theme at every size: a PNG with a header of that size.
for n in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${n}x${n}/apps/morvane.png"
  [ -f "$icon" ] || fail "no ${n}x${n} icon in the icon theme"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the ${n}x${n} icon is no PNG"
  size=$(od -An -tu4 --endian=big -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //;s/ $//')
  [ "$size" = "$n $n" ] || fail "the ${n}x${n} icon is $size"
done

# The metainfo names the entry by the same id.
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no metainfo $id.metainfo.xml"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "the metainfo does not launch $id.desktop"
grep -q '<binary>morvane</binary>' "$metainfo" || fail "the metainfo does not provide the binary"
for type in ${types//;/ }; do
  grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not provide $type, which the entry lists"
done
if command -v appstreamcli >/dev/null; then
  report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
fi

man="$prefix/share/man/man1/morvane.1.gz"
[ -f "$man" ] || fail "no manual page"
gzip -dc "$man" | grep -q '^\.TH MORVANE 1' || fail "the manual page is not a page of section 1"

echo "installed: program, manual page, desktop entry \"Morvane File\" ($id, window class morvane)" \
  "for $types, icons at 16 to 256 px, metainfo"
