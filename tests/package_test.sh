#!/usr/bin/env bash
# Builds the Debian package from a finished build into a temporary folder, checks its name,
# files and dependencies, runs lintian on it, unpacks it (dpkg-deb -x, never installing it into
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
bash "$e2e/run_open_with.sh" "$root/usr/bin/morvane" "$fixtures" "$out/run"
echo "PASS: $(basename "$deb"): ${#expected[@]} files checked, dependencies, lintian without error, validators, the thumbnailer, and the unpacked program shows a DLL's icons"
