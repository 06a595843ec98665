#!/usr/bin/env bash
# The program as a file manager's "Open With" starts it: with files on its command line. Checks
# the options that print and exit without a display, then starts the real program on a virtual
# display with a DLL named relative to the current folder, a second file by its full path and a
# file that does not exist, and checks that the board shows the DLL's icons. Ends the program
# with File > Exit and checks its exit code 0. A screenshot of each step is kept.
#
#   run_open_with.sh <program> <fixtures> <artefact-dir>
set -uo pipefail

program="$1"
fixtures="$2"
out="$3"
. "$(dirname "$0")/e2e_lib.sh"
prepare_artefacts
require_tools Xvfb xauth xdotool xdpyinfo xprop import convert

# 1. The options answer on the terminal and start no window.
version=$("$program" --version 2>&1)
[ $? -eq 0 ] || fail "--version exited with $?"
[[ "$version" =~ ^morvane\ [0-9]+\.[0-9]+$ ]] || fail "--version printed: $version"
help=$("$program" --help 2>/dev/null)
[ $? -eq 0 ] || fail "--help did not exit with 0"
[[ "$help" == "Usage: morvane "* ]] || fail "--help printed: $help"
"$program" --no-such-option "$fixtures/pe32/icons7.dll" >"$out/usage.out" 2>"$out/usage.err"
code=$?
[ "$code" -eq 2 ] || fail "an unknown option exited with $code"
[ ! -s "$out/usage.out" ] && grep -q "Usage: morvane" "$out/usage.err" || fail "an unknown option printed: $(cat "$out/usage.out" "$out/usage.err")"
note_step "--version ($version), --help and an unknown option (exit 2)"

# 2. Started with files, from the DLL's folder: file 1, icons7.dll, is on show. Its icons 0 and 6
#    have the body colours 1 and 7 of the standard table (maroon, silver); slot 7 stays empty on
#    the white board.
start_xvfb
# env -C starts the program in that folder under env's own process id.
start_program env -C "$fixtures/pe32" "$program" icons7.dll "$fixtures/ico/multi.ico" "$private_dir/missing.dll"
expect_screen "started-with-a-dll" "40,130=800000" "328,130=C0C0C0" "376,130=FFFFFF"

# 3. File > Exit (Alt+F, then E) ends the program with exit code 0.
exit_from_menu
echo "PASS: options answered; started with three files, the DLL's icons shown; exit code 0; screenshots in $out"
