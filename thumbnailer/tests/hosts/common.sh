# Shared by the host tests of the thumbnailer: skipping with a message, the unpacked package,
# and a private mount namespace in which the package's files lie under /usr.
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# The unpacked package (thumbnailer_package_unpacked makes it) with the thumbnailer's files.
require_unpacked() {
  root=$1
  [ -x "$root/usr/bin/morvane-thumbnailer" ] && [ -f "$root/usr/share/thumbnailers/morvane.thumbnailer" ] ||
    fail "no unpacked package at $root (the test thumbnailer_package_unpacked makes it)"
}

# The arguments of every host test, <unpacked-package> <fixtures> <work>, as $root, $fixtures
# and $work, the package checked.
host_test_arguments() {
  root=$(cd "$1" && pwd)
  fixtures=$(cd "$2" && pwd)
  work=$3
  require_unpacked "$root"
}

# Whether this process may lay files over /usr in a mount namespace of its own: root, with
# unshare and overlayfs. The machine's own /usr is never touched: the overlay exists only in
# the namespace, and goes with it.
require_private_usr() {
  [ "$(id -u)" -eq 0 ] || skip "needs root, for a private mount namespace with the package under /usr"
  command -v unshare >/dev/null || skip "unshare (util-linux) is not installed"
  unshare -m --propagation private sh -c "mount -t overlay overlay -o lowerdir=$1/usr:/usr /usr && test -x /usr/bin/morvane-thumbnailer" \
    2>/dev/null || skip "cannot make a private mount namespace with an overlay on /usr here (a container without the right?)"
}

# Whether bubblewrap can make the namespaces that GNOME's sandbox asks of it (all of them, a fresh
# /proc and /dev). A chroot cannot (bubblewrap's pivot_root needs the root to be a mount point),
# nor a container without user namespaces or the right to mount: the test is skipped there,
# with bubblewrap's own words.
require_bwrap_namespaces() {
  command -v bwrap >/dev/null || skip "bubblewrap (bwrap) is not installed"
  local said
  said=$(env -i PATH=/usr/bin:/bin bwrap --ro-bind / / --proc /proc --dev /dev --unshare-all --die-with-parent true 2>&1) ||
    skip "bubblewrap cannot make its namespaces here (a chroot, or a container without user namespaces?): ${said:-no message}"
}

# Runs "$@" in a private mount namespace whose /usr shows the unpacked package's files over the
# system's.
with_package_in_usr() {
  local root=$1
  shift
  unshare -m --propagation private -- sh -c 'mount -t overlay overlay -o "lowerdir=$0/usr:/usr" /usr && exec "$@"' "$root" "$@"
}

# Debian's python3 with GObject introspection (not another python on PATH).
python=/usr/bin/python3
require_gi() {
  [ -x "$python" ] || skip "Debian's python3 is not installed"
  for module in "$@"; do
    "$python" -c "import gi; gi.require_version('${module%%:*}', '${module##*:}'); from gi.repository import ${module%%:*}" 2>/dev/null ||
      skip "GObject introspection for ${module%%:*} ${module##*:} is not installed"
  done
}
