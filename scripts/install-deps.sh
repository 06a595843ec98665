#!/usr/bin/env bash
# Installs the Debian packages that Morvane needs, when missing.
#
# Usage: scripts/install-deps.sh [run]
#   run   only what building the program and starting it need (`make run`)
#   (none) that and everything the tests, the package, the benchmarks and the fuzzers need
#
# Another package manager (unattended-upgrades, PackageKit, a second apt-get) may hold apt's
# locks: the script waits for them, up to lock_timeout seconds, instead of failing at once.
set -euo pipefail

# The program: the compiler, CMake and what its configure step finds (Qt 6 Widgets and Test,
# libpng, zlib, ISA-L through pkg-config, nlohmann-json for the command line's JSON, libseccomp
# for the thumbnailer's system-call filter, linked in), and what
# the program loads at run time: Qt's Japanese translation and the fonts that draw the design's
# fonts. Qt's X11 platform plugin comes with
# libqt6gui6, which qt6-base-dev brings.
run_packages=(
  build-essential cmake pkg-config
  qt6-base-dev libqt6test6 qt6-translations-l10n
  libpng-dev zlib1g-dev libisal-dev nlohmann-json3-dev nettle-dev libseccomp-dev libfontconfig-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation2
)

# The tests (GoogleTest, Xvfb and xdotool for the end-to-end runs, icoutils and nsis for real
# files, qemu-user for the unit tests on older processors, a D-Bus session bus, the AT-SPI bus
# and python3's Atspi bindings for the screen-reader test), the package and its checks, the
# thumbnailer's hosts (bubblewrap and the seccomp filter of GNOME's sandbox, GNOME's thumbnail
# factory and GdkPixbuf through GObject introspection, tumbler on a D-Bus session of its own),
# the benchmarks (Google Benchmark, libspng to compare with, Debian's
# exe-thumbnailer from icoextract-thumbnailer and icoextract for the command line) and the
# fuzzers (clang's libFuzzer; time for the CPU time of their runs); KF5 KIO and kio-extras for the
# KDE thumbnail plugin and its peer, PCManFM and xclip for dragging and copying out of the window,
# libdeflate, stb_image and GNU parallel for the benchmarks.
test_packages=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libspng-dev
  qt6-qpa-plugins
  xvfb xauth xdotool x11-utils imagemagick
  icoutils nsis qemu-user strace time
  dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  dpkg-dev fakeroot file lintian desktop-file-utils appstream libglib2.0-bin shared-mime-info
  bubblewrap python3-seccomp gir1.2-gnomedesktop-4.0 gir1.2-gdkpixbuf-2.0 tumbler
  icoextract-thumbnailer icoextract
  libkf5kio-dev kio-extras pcmanfm xclip libdeflate-dev libstb-dev parallel
  # The clipboard manager of the end-to-end test that the icon stays on the clipboard after exit.
  python3-xlib
)

case "${1:-}" in
  run) packages=("${run_packages[@]}") ;;
  "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: install-deps.sh [run]" >&2; exit 2 ;;
esac

# One query for all: a package is there when a line of it says "install ok installed" (a package
# dpkg has never seen prints no line).
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
            awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
# apt-get runs as root without questions (through env, as sudo drops the caller's environment).
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo "${as_root[@]}")
fi
lock_timeout=900

# The process that holds a lock file, from /proc/locks (apt and dpkg take POSIX locks).
lock_holder() {
  local inode pid
  inode=$(stat -c %i "$1" 2>/dev/null) || return 0
  pid=$(awk -v inode="$inode" '$2 == "POSIX" { n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' \
        /proc/locks 2>/dev/null || true)
  [ -z "$pid" ] || echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || true))"
}

# apt-get waits for dpkg's lock by itself (DPkg::Lock::Timeout), silently at -qq, so the wait is
# announced here. It does not wait for the lock of the package lists (apt-get update) or of the
# download folder: while another process holds those it fails at once with "Could not get lock".
# Such a failure is tried again every five seconds until lock_timeout; any other failure ends the
# script.
apt_get() {
  local deadline=$((SECONDS + lock_timeout)) errors said=""
  errors=$(mktemp)
  while true; do
    if "${as_root[@]}" apt-get -qq -o DPkg::Lock::Timeout="$lock_timeout" "$@" 2>"$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return 0
    fi
    if ! grep -q "Could not get lock" "$errors" || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ -z "$said" ]; then
      echo "Waiting for another package manager: $(grep -m1 "Could not get lock" "$errors" | sed 's/^E: //')"
      said=1
    fi
    sleep 5
  done
}

apt_get update
holder=$(lock_holder /var/lib/dpkg/lock-frontend)
if [ -n "$holder" ]; then
  echo "Waiting for another package manager: /var/lib/dpkg/lock-frontend is held by $holder"
fi
apt_get install -y --no-install-recommends "${missing[@]}"
