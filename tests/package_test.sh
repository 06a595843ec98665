#!/usr/bin/env bash
# Builds the Debian package from a finished build into a temporary folder, checks its name,
# files and dependencies (and the KDE plugin's package, where the build has the plugin), runs
# lintian on it, unpacks it (dpkg-deb -x, never installing it into
# this machine's system), validates the unpacked desktop entry and metainfo, and runs the
# unpacked program with a DLL on a virtual display (the "Open With" end-to-end test).
#   package_test.sh <build> <fixtures> <e2e-scripts> <artefact-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
fixtures=$2
e2e=$3
out=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps fakeroot desktop-file-validate appstreamcli lintian; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (make deps installs it)"
done

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$work/out/morvane_${version}_$(dpkg --print-architecture).deb"
[ -n "$version" ] && [ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes)"

# The files: all under /usr, owned by root, and each that the desktop needs.
dpkg-deb -c "$deb" >"$out/contents.txt"
! awk '{print $6}' "$out/contents.txt" | grep -v '^\./usr/' | grep -v '^\./$' | grep -q . ||
  fail "files outside /usr: $(awk '{print $6}' "$out/contents.txt" | grep -v '^\./usr/')"
! awk '$2 != "root/root"' "$out/contents.txt" | grep -q . || fail "files not owned by root: $(awk '$2 != "root/root"' "$out/contents.txt")"
id=io.github.morvane.Morvane
expected=(usr/bin/morvane usr/libexec/morvane/morvane-window usr/share/man/man1/morvane.1.gz usr/share/applications/$id.desktop
  usr/share/metainfo/$id.metainfo.xml usr/share/mime/packages/$id.xml usr/share/doc/morvane/copyright
  usr/share/doc/morvane/changelog.gz)
for n in 16 24 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${n}x${n}/apps/morvane.png"); done
# The thumbnailer for the file managers, and its declaration where they look for it.
expected+=(usr/bin/morvane-thumbnailer usr/share/man/man1/morvane-thumbnailer.1.gz usr/share/thumbnailers/morvane.thumbnailer)
for f in "${expected[@]}"; do
  grep -q " \./$f\$" "$out/contents.txt" || fail "the package does not carry /$f"
done

# Dependencies: the libraries the program links (from dpkg-shlibdeps) and what it loads at run
# time: the fonts and Qt's translation.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 libpng16-16 libisal2 \
         fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation2 qt6-translations-l10n; do
  [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || fail "the package does not depend on $p: $depends"
done
echo "Depends: $depends"

# lintian: no error (warnings are listed in the log).
lintian --tag-display-limit 0 "$deb" >"$out/lintian.txt" 2>&1 || true
! grep -q '^E: ' "$out/lintian.txt" || fail "lintian reports errors: $(grep '^E: ' "$out/lintian.txt")"
grep -q '^E: \|^W: \|^I: \|^N: ' "$out/lintian.txt" && echo "lintian: $(grep -c '^W: ' "$out/lintian.txt") warnings" || echo "lintian: clean"

# Unpacked, the entry and the metainfo validate, and the program runs with a DLL.
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$out/appstream.txt" 2>&1 ||
  fail "appstreamcli validate: $(cat "$out/appstream.txt")"
# The licence: MIT, in the copyright file and the metainfo alike.
grep -q 'released under the MIT licence' "$root/usr/share/doc/morvane/copyright" || fail "the copyright file names no MIT licence"
grep -q '<project_license>MIT</project_license>' "$root/usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo's licence is not MIT"
for program in usr/bin/morvane usr/libexec/morvane/morvane-window; do
  file -b "$root/$program" | grep -q ', stripped' || fail "/$program is not stripped: $(file -b "$root/$program")"
done
# The command `morvane` loads no Qt library: the command line never needs one, and the window
# program that it starts for a window does.
! ldd "$root/usr/bin/morvane" | grep -qi 'libQt' || fail "/usr/bin/morvane links Qt: $(ldd "$root/usr/bin/morvane" | grep -i libQt)"
"$root/usr/bin/morvane" --version | grep -q '^morvane ' || fail "morvane --version from the package"
# The thumbnailer: stripped, linking no Qt and nothing of a window system, declared with the
# thumbnailer file's keys, and making a thumbnail from the package as it stands.
thumbnailer="$root/usr/bin/morvane-thumbnailer"
file -b "$thumbnailer" | grep -q ', stripped' || fail "the thumbnailer is not stripped"
! objdump -p "$thumbnailer" | grep NEEDED | grep -qE 'libQt|libX11|libxcb|wayland|libGL|libEGL' ||
  fail "the thumbnailer links a window system: $(objdump -p "$thumbnailer" | grep NEEDED)"
entry="$root/usr/share/thumbnailers/morvane.thumbnailer"
grep -qx '\[Thumbnailer Entry\]' "$entry" && grep -qx 'TryExec=morvane-thumbnailer' "$entry" &&
  grep -qx 'Exec=morvane-thumbnailer -s %s %i %o' "$entry" || fail "morvane.thumbnailer: $(cat "$entry")"
for type in application/x-ms-dos-executable application/vnd.microsoft.portable-executable application/x-msdownload application/x-dosexec; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "morvane.thumbnailer does not list $type"
done
# The thumbnailer writes only a new name or a host's empty file, so an earlier run's goes first.
rm -f "$out/thumbnail.png"
env -i "$thumbnailer" -s 128 "$fixtures/pe32/icons7.dll" "$out/thumbnail.png" || fail "the packaged thumbnailer made no thumbnail"
file -b "$out/thumbnail.png" | grep -q '^PNG image data, 128 x 128' || fail "the thumbnail: $(file -b "$out/thumbnail.png")"
# The KDE thumbnail plugin, where the build has it: a package of its own (morvane-kde), holding
# the plugin where KIO looks for thumbnail plugins (kf5/thumbcreator in Qt 5's plugin folder) and
# depending on KIO and the thumbnailer of this build, but on no Qt 6; while the main package
# depends on nothing of KDE's or Qt 5's. KIO's own loader, from the unpacked packages, finds the
# plugin there, and its preview, drawn by the unpacked thumbnailer that the plugin finds beside
# it, is the thumbnailer's size.
if grep -q '^set(CPACK_COMPONENTS_ALL .*kde' "$build/CPackConfig.cmake"; then
  kde_deb="$work/out/morvane-kde_${version}_$(dpkg --print-architecture).deb"
  [ -f "$kde_deb" ] || fail "no $(basename "$kde_deb"); cpack made: $(ls "$work/out")"
  plugins=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qt5/plugins
  dpkg-deb -c "$kde_deb" >"$out/contents-kde.txt"
  for f in "$plugins/kf5/thumbcreator/morvanethumbnail.so" usr/share/doc/morvane-kde/copyright usr/share/doc/morvane-kde/changelog.gz; do
    grep -q " \./$f\$" "$out/contents-kde.txt" || fail "morvane-kde does not carry /$f"
  done
  ! grep -v '/$' "$out/contents-kde.txt" | awk '{print $6}' | grep -v "^\./$plugins/kf5/thumbcreator/\|^\./usr/share/doc/morvane-kde/" | grep -q . ||
    fail "morvane-kde carries more than the plugin: $(awk '{print $6}' "$out/contents-kde.txt")"
  kde_depends=$(dpkg-deb -f "$kde_deb" Depends)
  for p in "morvane (= $version)" kio-extras libkf5kiogui5 libqt5gui5 libqt5core5a; do
    [[ ", $kde_depends," == *", $p "* || ", $kde_depends," == *", $p,"* ]] || fail "morvane-kde does not depend on $p: $kde_depends"
  done
  [[ "$kde_depends" != *libqt6* ]] || fail "morvane-kde depends on Qt 6: $kde_depends"
  [[ "$depends" != *libkf5* && "$depends" != *libqt5* ]] || fail "the main package depends on KDE or Qt 5: $depends"
  lintian --tag-display-limit 0 "$kde_deb" >"$out/lintian-kde.txt" 2>&1 || true
  ! grep -q '^E: ' "$out/lintian-kde.txt" || fail "lintian reports errors in morvane-kde: $(grep '^E: ' "$out/lintian-kde.txt")"
  dpkg-deb -x "$kde_deb" "$root"
  plugin="$root/$plugins/kf5/thumbcreator/morvanethumbnail.so"
  file -b "$plugin" | grep -q ', stripped' || fail "the plugin is not stripped"
  ! objdump -p "$plugin" | grep NEEDED | grep -q libQt6 || fail "the plugin links Qt 6: $(objdump -p "$plugin" | grep NEEDED)"
  rm -f "$out/kde-preview.png"
  status=0
  QT_QPA_PLATFORM=offscreen "$build/thumbnailer/kde/morvane_kde_preview" "$root/$plugins" "$fixtures/ne/icons3.dll" 128 \
    "$out/kde-preview.png" >"$out/kde-preview.txt" 2>&1 || status=$?
  if [ "$status" -eq 77 ]; then
    echo "the plugin through KIO: $(grep '^SKIP: ' "$out/kde-preview.txt")"
  else
    [ "$status" -eq 0 ] || fail "KIO made no preview with the unpacked plugin: $(cat "$out/kde-preview.txt")"
    grep -qx "plugin: $plugin" "$out/kde-preview.txt" || fail "KIO's plugin is not the unpacked one: $(cat "$out/kde-preview.txt")"
    rm -f "$out/thumbnail-ne.png"
    env -i "$thumbnailer" -s 128 "$fixtures/ne/icons3.dll" "$out/thumbnail-ne.png"
    expected=$(file -b "$out/thumbnail-ne.png" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/preview: \1 x \2/p')
    grep -qx "$expected" "$out/kde-preview.txt" || fail "the preview through KIO: $(cat "$out/kde-preview.txt"), the thumbnailer's: $expected"
    echo "the plugin through KIO, from the unpacked packages: $(grep '^preview: ' "$out/kde-preview.txt")"
  fi
fi
bash "$e2e/run_open_with.sh" "$root/usr/bin/morvane" "$fixtures" "$out/run"
echo "PASS: $(basename "$deb"): ${#expected[@]} files checked, dependencies, lintian without error, validators, the thumbnailer, and the unpacked program shows a DLL's icons"
