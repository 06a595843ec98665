# Helpers shared by the end-to-end scripts (sourced, not run): a virtual display of our own,
# the program under test, polling for windows, screenshots and pixels, keys and clicks.
#
# Each test has a private folder (mode 0700, removed at exit) with its own runtime folder
# (XDG_RUNTIME_DIR) and its display's cookie: the display takes only clients that present that
# cookie, that is the test's own programs, and no other account of the machine can watch the
# screen or type into the program under test.
#
# The caller sets $out (artefact folder) before sourcing. Without a window manager Qt places
# the main window where the program asks and draws no frame, so the window's X geometry is the
# Qt window itself: the 22-pixel menu bar at its top, the client area of the design below it.

e2e_main_caption="Morvane.exe Ver 2.0 / 2001.11"
e2e_menu_bar_height=22

xvfb_pid=""
program_pid=""
helper_pids=()
private_dir=""
e2e_cleanup() {
  local pid
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  for pid in "${helper_pids[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "$private_dir" ] && rm -rf "$private_dir"
}
trap e2e_cleanup EXIT

require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (make deps installs it)"; exit 1; }
  done
}

step=0
e2e_started_ms=$(( $(date +%s%N) / 1000000 ))
# Prints a step's name with the seconds since the start, so that a slow step shows in the log.
note_step() {
  local ms=$(( $(date +%s%N) / 1000000 - e2e_started_ms ))
  printf '[%d.%03d s] %02d %s\n' $(( ms / 1000 )) $(( ms % 1000 )) "$step" "$1"
}
# A screenshot of the whole screen (dialogs and menus included) as the next numbered artefact.
shot() {
  step=$((step + 1))
  note_step "$1"
  timeout 10 import -window root "$(printf '%s/%02d-%s.png' "$out" "$step" "$1")" 2>/dev/null || true
}

fail() {
  echo "FAIL: $*"
  shot "failure"
  [ -s "$out/program.log" ] && { echo "--- program output:"; tail -20 "$out/program.log"; }
  [ -s "$out/xvfb.log" ] && { echo "--- Xvfb output:"; tail -20 "$out/xvfb.log"; }
  exit 1
}

# Waits up to $1 seconds, polling every 0.05 s, until the command after it succeeds. Counts
# real time, so that slow polls on a loaded machine do not stretch the limit.
wait_until() {
  local deadline=$(( $(date +%s%N) / 1000000 + $1 * 1000 ))
  shift
  until "$@"; do
    [ $(( $(date +%s%N) / 1000000 )) -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# The first visible window whose title is exactly $1 ($2: a part of it to search for), in $found.
find_window() {
  found=""
  local w
  for w in $(timeout 5 xdotool search --onlyvisible --name "$2" 2>/dev/null); do
    if [ "$(timeout 5 xdotool getwindowname "$w" 2>/dev/null)" = "$1" ]; then
      found="$w"
      return 0
    fi
  done
  return 1
}
window_gone() { ! find_window "$1" "$2"; }

visible_windows() { timeout 5 xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
windows_back_to() { [ "$(visible_windows)" -le "$1" ]; }
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# File > Exit (Alt+F, then E); fails unless the program then ends with exit code 0.
exit_from_menu() {
  menu_command f e ends
  wait_until 20 program_ended || fail "the program did not end after File > Exit"
  local code=0
  wait "$program_pid" || code=$?
  program_pid=""
  [ "$code" -eq 0 ] || fail "the program exited with code $code"
}

# A display of our own. Xvfb takes the first free display number itself and reports it on a
# descriptor once it listens (-displayfd), so no other server can be on that number; the
# display takes only clients with its random cookie, which the test's own clients find through
# XAUTHORITY. Sets DISPLAY, XAUTHORITY and XDG_RUNTIME_DIR for everything started after it.
start_xvfb() {
  require_tools Xvfb xauth xdpyinfo od
  private_dir=$(mktemp -d "${TMPDIR:-/tmp}/morvane-e2e.XXXXXX") || { echo "FAIL: no private folder"; exit 1; }
  chmod 0700 "$private_dir"
  export XDG_RUNTIME_DIR="$private_dir/runtime"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  # 128 random bits. The cookie goes to xauth on its input, never on a command line that any
  # account could read in the process list.
  local cookie
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  [ "${#cookie}" -eq 32 ] || { echo "FAIL: no random cookie"; exit 1; }
  # The server takes every cookie of its file, whatever display the entry names.
  local server_auth="$private_dir/server.xauth"
  export XAUTHORITY="$private_dir/Xauthority"
  (umask 077 && : >"$server_auth" && : >"$XAUTHORITY")
  printf 'add :0 MIT-MAGIC-COOKIE-1 %s\n' "$cookie" | xauth -q -f "$server_auth" source - ||
    { echo "FAIL: xauth could not write the server's cookie"; exit 1; }

  # -noreset: the server would otherwise reset each time its last client leaves, as the probes
  # below do just before the program starts: it reloads its cookies and checks its listening
  # sockets anew while the program connects. (Without it the sanitizer build's program failed
  # once in 22 runs with "could not connect to display" right after the display had answered.)
  local display_file="$private_dir/display"
  Xvfb -displayfd 3 -auth "$server_auth" -noreset -nolisten tcp -screen 0 1024x768x24 \
    3>"$display_file" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  if ! wait_until 30 display_reported "$display_file"; then
    echo "FAIL: Xvfb reported no display$(kill -0 "$xvfb_pid" 2>/dev/null || echo ': it has ended')"
    cat "$out/xvfb.log"
    exit 1
  fi
  local n
  n=$(head -1 "$display_file")
  export DISPLAY=":$n"
  printf 'add :%s MIT-MAGIC-COOKIE-1 %s\n' "$n" "$cookie" | xauth -q -f "$XAUTHORITY" source - ||
    { echo "FAIL: xauth could not write the clients' cookie"; exit 1; }
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  # Reported means listening; a first answer shows that the server also serves its clients,
  # and the same query without the cookie must be refused.
  wait_until 30 xvfb_answers || { echo "FAIL: Xvfb on $DISPLAY took no connection"; cat "$out/xvfb.log"; exit 1; }
  if XAUTHORITY=/dev/null timeout 10 xdpyinfo >/dev/null 2>&1; then
    echo "FAIL: the display $DISPLAY lets in a client without its cookie"
    exit 1
  fi
  note_step "display $DISPLAY (Xvfb $xvfb_pid), runtime folder and cookie in $private_dir"
}
# The display number and its newline are written once the server listens.
display_reported() {
  kill -0 "$xvfb_pid" 2>/dev/null || return 1
  [ "$(wc -l <"$1")" -ge 1 ]
}
xvfb_answers() { kill -0 "$xvfb_pid" 2>/dev/null && timeout 5 xdpyinfo >/dev/null 2>&1; }

# Starts the program (with the arguments after it) and waits for its main window: its id in
# $main_window, the screen position of its client area's top-left pixel in $client_x, $client_y.
start_program() {
  "$@" >"$out/program.log" 2>&1 &
  program_pid=$!
  wait_until 30 find_window "$e2e_main_caption" "Morvane.exe Ver" || fail "no window titled '$e2e_main_caption'"
  main_window="$found"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  client_x=$X
  client_y=$(( Y + e2e_menu_bar_height ))
}

# The window class (WM_CLASS) of the window $1 as xprop shows it: "instance", "class".
window_class() { timeout 5 xprop -id "$1" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = //p'; }
# Fails unless the window $1 (named $2 in the message) has the class "$expected_class".
expect_window_class() {
  local got
  got=$(window_class "$1")
  [ "$got" = "$expected_class" ] || fail "the $2 has the window class '$got', expected '$expected_class'"
}

# The length of $1 in bytes, whatever the locale.
byte_length() { printf '%s' "$1" | wc -c; }

focus_main() { timeout 10 xdotool windowfocus --sync "$main_window" || fail "cannot focus the main window"; }

# A press of the left button at the point ($1, $2) of the main window's client area.
click_client() { xdotool mousemove $(( client_x + $1 )) $(( client_y + $2 )) click 1; }

# A menu command by its access keys: Alt+$1 opens the menu, $2 chooses the item; waits until
# the menu has opened and again until it has closed, unless $3 says that the item opens a
# window (a dialog) or ends the program ("opens" / "ends").
menu_command() {
  focus_main
  local before
  before=$(visible_windows)
  xdotool key "alt+$1"
  wait_until 10 more_windows_than "$before" || fail "Alt+$1 opened no menu"
  xdotool key "$2"
  [ -n "${3:-}" ] && return 0
  wait_until 10 windows_back_to "$before" || fail "the menu stayed open after '$2'"
}

# The colours (RRGGBB) of the client-area points "x,y" given as arguments, of the screenshot $1.
client_pixels() {
  local file="$1" format="" p
  shift
  for p in "$@"; do
    format+="%[hex:p{$(( client_x + ${p%,*} )),$(( client_y + ${p#*,} ))}] "
  done
  timeout 10 convert "$file" -format "$format" info: 2>/dev/null
}

# Polls the screen for up to 15 s until every client-area point shows its colour, then keeps that
# screen as the next numbered artefact named $1. Arguments after the name: x,y=RRGGBB ...
expect_screen() {
  local name="$1" want="" points=() p got=""
  shift
  for p in "$@"; do
    points+=("${p%=*}")
    want+="${p#*=} "
  done
  local probe="$out/probe.png"
  screen_matches() {
    timeout 10 import -window root "$probe" 2>/dev/null || return 1
    got=$(client_pixels "$probe" "${points[@]}")
    [ "$got" = "$want" ]
  }
  if wait_until 15 screen_matches; then
    step=$((step + 1))
    note_step "$name"
    mv "$probe" "$(printf '%s/%02d-%s.png' "$out" "$step" "$name")"
  else
    fail "$name: at ${points[*]} the screen shows $got, expected $want"
  fi
}

# Waits for the dialog titled $1 ($2: part of the title), focuses it and types $3 into the field
# that has the focus when the dialog opens (the file name), then presses Return until the dialog
# has gone: the first press may only close the list of name completions.
answer_file_dialog() {
  focus_file_dialog "$1" "$2"
  xdotool type --delay 10 "$3"
  close_file_dialog "$1" "$2" "$4"
}
# The dialog titled $1 ($2: part of the title) with the keyboard focus, in $found.
focus_file_dialog() {
  wait_until 15 find_window "$1" "$2" || fail "no dialog titled '$1'"
  local dialog="$found"
  timeout 10 xdotool windowfocus --sync "$dialog" || fail "cannot focus the dialog '$1'"
  wait_until 10 dialog_has_focus "$dialog" || fail "the dialog '$1' did not take the keyboard focus"
  sleep 0.2  # Qt sets the focus on the name field as the window becomes active
}
# A screenshot named $3, then Return until the dialog titled $1 ($2: part of the title) has gone.
close_file_dialog() {
  local i
  shot "$3"
  for i in 1 2 3 4 5; do
    xdotool key Return
    wait_until 5 window_gone "$1" "$2" && return 0
  done
  fail "the dialog '$1' stayed open after Return"
}
dialog_has_focus() { [ "$(timeout 5 xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# The artefact folder $out made empty of screenshots, and an empty folder $saved inside it for
# the files that the program writes.
prepare_artefacts() {
  mkdir -p "$out"
  rm -f "$out"/*.png
  saved="$out/saved"
  rm -rf "$saved"
  mkdir -p "$saved"
}

# A display (start_xvfb) with a D-Bus session bus of its own and the accessibility bus that
# at-spi2-core starts on it, and Qt's accessibility bridge on for the program started after it.
# Sets $python, the system's python3 with the Atspi bindings. Without the bus, the bridge's
# packages or the bindings nothing can be read: the test says so and exits 77 (a skip).
start_xvfb_with_atspi() {
  require_atspi
  start_xvfb
  start_atspi_buses
}
# A test that cannot run here: says why and exits 77 (a skip).
skip() {
  echo "SKIP: $*"
  exit 77
}
# The packages that AT-SPI needs, or a skip; sets $python.
require_atspi() {
  python=/usr/bin/python3
  [ -x "$python" ] || skip "no system python3 (/usr/bin/python3)"
  "$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
    skip "python3 has no Atspi GObject bindings (python3-gi, gir1.2-atspi-2.0)"
  command -v dbus-daemon >/dev/null || skip "no dbus-daemon (package dbus-daemon)"
  [ -f /usr/share/dbus-1/services/org.a11y.Bus.service ] || skip "no accessibility bus service (package at-spi2-core)"
}
# The program's side may run as another account: $e2e_as, a command prefix (empty: this account),
# starts the buses and whatever talks to them, and $e2e_bus_dir (default: the private folder) is
# a folder of that account for the session bus's socket.
e2e_as=()
start_atspi_buses() {
  # A session bus of our own, in the private folder; the accessibility bus is started on demand
  # by its D-Bus service (at-spi-bus-launcher) on this display.
  bus_info="$private_dir/bus-info"
  "${e2e_as[@]}" dbus-daemon --session --nofork --address="unix:path=${e2e_bus_dir:-$private_dir}/session-bus" \
    --print-address=3 --print-pid=4 \
    3>"$bus_info" 4>"$private_dir/bus-pid" >"$out/dbus.log" 2>&1 &
  helper_pids+=($!)
  bus_ready() { [ -s "$bus_info" ]; }
  wait_until 15 bus_ready || fail "the D-Bus session bus did not start: $(cat "$out/dbus.log")"
  export DBUS_SESSION_BUS_ADDRESS="$(head -1 "$bus_info")"
  note_step "D-Bus session bus at $DBUS_SESSION_BUS_ADDRESS"
  # The accessibility bus launcher and registry end with the session bus (stopped at exit).
  # Where the session bus cannot start the accessibility bus, nothing can be read: a skip.
  a11y_bus() {
    "${e2e_as[@]}" "$python" - <<'PY' 2>&1
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                      GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 20000, None)
print(reply.unpack()[0])
PY
  }
  address=$(a11y_bus) || skip "the session bus could not start the AT-SPI bus: $address"
  note_step "AT-SPI bus at $address"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
}

# Our own addition: Alt+Enter on the board with the focus opens the window of the framed icon's
# images; it is found, focused and shot, and its window id left in images_window.
images_title="Morvane.exe　アイコンの画像"
open_images_window() {
  xdotool key alt+Return
  wait_until 15 find_window "$images_title" "アイコンの画像" || fail "Alt+Enter on the board opened no images window"
  images_window="$found"
  timeout 10 xdotool windowfocus --sync "$images_window" || fail "cannot focus the images window"
  wait_until 10 dialog_has_focus "$images_window" || fail "the images window did not take the keyboard focus"
  sleep 0.3
  shot "images-window"
}

# A home and a configuration folder of the run's own (its private folder's), so that nothing of
# the machine's user is read or written.
private_home() {
  export HOME="$private_dir/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  mkdir -m 0700 "$HOME" "$XDG_CONFIG_HOME"
}

# What the command line ($program) writes for icon INDEX of FILE in each KIND, in
# $expected/KIND/ ($out/expected).
#   extract_expected FILE INDEX KIND...
extract_expected() {
  local file="$1" index="$2" kind
  shift 2
  expected="$out/expected"
  rm -rf "$expected"
  for kind in "$@"; do
    mkdir -p "$expected/$kind"
    "$program" --extract --format "$kind" --index "$index" --output "$expected/$kind" "$file" >/dev/null ||
      fail "morvane --extract --format $kind wrote nothing"
  done
}
